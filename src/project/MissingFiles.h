#pragma once

// Pictures and sounds a show names whose files are not where it says, and
// finding them again by name: a project moved with its photos, or a frame
// picture stored with the folder of another installation.

#include "model/ShowState.h"

#include <cstddef>
#include <string>
#include <vector>

namespace project {

// The files a show stores the paths of.
enum class TMediaKind { SlidePicture, SlideSound, FramePicture, BackPicture, BackSound };

struct TMissingFile {
    TMediaKind Kind = TMediaKind::SlidePicture;
    std::string Role;   // "the picture of slide 3"
    std::string Stored; // the path as the project stores it
};

// Every named file of the show that is not there, slides after the show's own.
std::vector<TMissingFile> MissingFiles(const model::TShowState& state);

// Points every missing file of the kinds whose name (the part after the last
// '/', '\' or ':') is a file in folder to that file, and sets Modified when
// one was. Returns how many were.
size_t RelinkMissingFiles(model::TShowState& state, const std::string& folder,
                          const std::vector<TMediaKind>& kinds);
// Of every kind.
size_t RelinkMissingFiles(model::TShowState& state, const std::string& folder);

} // namespace project
