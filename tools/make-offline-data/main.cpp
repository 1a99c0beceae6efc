// make-offline-data LOADER.js PLAYER_FOLDER DATA_FOLDER: fills the offline
// folder of the data folder afresh with the loader script and, under the
// player's folder name, every WebAssembly file of the web player as deflated
// offline data, with the player's licence files beside that data, as it is
// the player's code. Publishing copies it beside pages with the web player.
#include "publish/HtmlPage.h"
#include "publish/OfflineData.h"
#include "swf/SWFError.h"
#include "swf/Streams.h"

#include <filesystem>
#include <iostream>

namespace {

namespace fs = std::filesystem;

constexpr int ExitSuccess = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

// The player's WebAssembly builds are some tens of megabytes; its loader a
// few kilobytes.
constexpr size_t MaxWasmSize = size_t(256) << 20;
constexpr size_t MaxLoaderSize = size_t(1) << 20;
constexpr std::string_view WasmExtension = ".wasm";
constexpr std::string_view WasmMimeType = "application/wasm";
constexpr std::string_view LicencePrefix = "LICENSE";
constexpr size_t MaxLicenceSize = size_t(1) << 20;

void CopyFile(const fs::path& source, const fs::path& target, size_t maxSize) {
    swf::TSafeFileStream stream(target.string());
    stream.Write(swf::ReadWholeFile(source.string(), maxSize));
    stream.Commit();
}

void Run(const fs::path& loader, const fs::path& player, const fs::path& data) {
    const fs::path offline = data / publish::OfflineFolderName;
    fs::remove_all(offline);
    fs::create_directories(offline);
    CopyFile(loader, offline / publish::OfflineLoaderName, MaxLoaderSize);

    const fs::path target = offline / publish::WebPlayerFolderName;
    fs::create_directories(target);
    for (const fs::directory_entry& entry : fs::directory_iterator(player)) {
        if (entry.is_regular_file() && entry.path().filename().string().starts_with(LicencePrefix))
            CopyFile(entry.path(), target / entry.path().filename(), MaxLicenceSize);
    }
    size_t written = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(player)) {
        if (!entry.is_regular_file() || entry.path().extension() != WasmExtension)
            continue;
        const fs::path folder = target / fs::relative(entry.path(), player);
        fs::create_directories(folder);
        publish::WriteOfflineData(folder, swf::ReadWholeFile(entry.path().string(), MaxWasmSize),
                                  WasmMimeType, publish::TOfflineEncoding::Deflate);
        ++written;
    }
    if (written == 0)
        throw swf::ESWFError("No WebAssembly file in \"" + player.string() + "\"");
}

} // namespace

int main(int argc, char** argv) {
    constexpr int ArgumentCount = 4;
    if (argc != ArgumentCount) {
        std::cerr << "usage: make-offline-data LOADER.js PLAYER_FOLDER DATA_FOLDER\n";
        return ExitUsage;
    }
    try {
        Run(argv[1], argv[2], argv[3]);
    } catch (const std::exception& error) {
        std::cerr << "make-offline-data: " << error.what() << '\n';
        return ExitFailure;
    }
    return ExitSuccess;
}
