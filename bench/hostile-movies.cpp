// Writes the two movies that cost by their length into a folder, for
// bench/phone-show.sh: deep.swf (one shape at a new depth in each of 65,535
// frames) and frames.swf (50 million empty frames in 100 KB).
#include "HostileMovies.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr int Depths = 65535;
constexpr uint64_t Frames = 50'000'000;

bool Write(const std::string& name, const hostile::Bytes& bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: hostile_movies FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    if (!Write(folder + "/deep.swf", hostile::DeepMovie(Depths)) ||
        !Write(folder + "/frames.swf", hostile::ShowFrameMovie(Frames))) {
        std::fprintf(stderr, "hostile_movies: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
