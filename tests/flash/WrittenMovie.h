#pragma once

// Movies as the generator makes them, written and read back through our
// readers.

#include "flash/FlashMovie.h"
#include "swf/SWFFile.h"
#include "swf/SWFTagFactory.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace writtenmovie {

// Pixel units, version 6, compressed.
inline std::unique_ptr<flash::TFlashMovie> PixelMovie() {
    auto movie = std::make_unique<flash::TFlashMovie>(0, 0, 480 * 20, 360 * 20, 30, false);
    movie->SetPixelUnits(true);
    movie->SetVersion(6);
    movie->SetCompressed(true);
    return movie;
}

inline swf::TSWFFile Written(flash::TFlashMovie& movie) {
    movie.MakeStream();
    swf::TMemoryStream out;
    movie.SaveToStream(out);
    return swf::ReadSWFFile(out.Data);
}

inline std::vector<uint16_t> Codes(const swf::TSWFFile& file) {
    std::vector<uint16_t> codes;
    for (const auto& tag : file.Tags)
        codes.push_back(tag.Code);
    return codes;
}

// The tag at index, parsed by its class; null (and a failure) when it is not a T.
template <typename T> std::unique_ptr<T> ReadTag(const swf::TSWFFile& file, size_t index) {
    auto object = swf::ReadTagObject(file, file.Tags.at(index));
    auto* typed = dynamic_cast<T*>(object.get());
    EXPECT_NE(typed, nullptr) << "tag " << index;
    if (!typed)
        return nullptr;
    object.release();
    return std::unique_ptr<T>(typed);
}

} // namespace writtenmovie
