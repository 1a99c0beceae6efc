// Feeds bytes to the project reader. A file that reads must also survive
// being written and read again unchanged.
#include "model/ShowState.h"
#include "project/ProjectFormat.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    model::TShowState state;
    if (!project::ReadProjectData(state, std::span(data, size)))
        return 0;

    std::vector<uint8_t> written;
    if (!project::WriteProjectData(state, written))
        std::abort();
    model::TShowState again;
    if (!project::ReadProjectData(again, written))
        std::abort();
    std::vector<uint8_t> rewritten;
    if (!project::WriteProjectData(again, rewritten) || rewritten != written)
        std::abort();
    return 0;
}
