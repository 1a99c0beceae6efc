/*
 * Names and cleans up the temporary parts an output is written into before it is put in place.
 * PartTemplate builds an mkstemp or mkdtemp template that carries the running process's id.
 * RemoveStaleParts scans the target's folder, parses each name back with PartWriter, and removes
 * the parts whose writer process no longer exists. The format PartTemplate writes and the one
 * PartWriter parses must stay in step, or stale parts are never recognised.
 */
#include "TempParts.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <filesystem>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>

namespace swf {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view PartMark = ".tmp-";
constexpr char PidEnd = '-';
// What mkstemp and mkdtemp replace with letters and digits.
constexpr std::string_view UniqueTemplate = "XXXXXX";

// The writer's process id when name is a part of targetName, else 0.
pid_t PartWriter(std::string_view name, std::string_view targetName) {
    // Example: for target "a.swf" and name "a.swf.tmp-123-Ab9xYz", prefix is 5+5=10, rest is
    // "123-Ab9xYz", end is 10-6-1=3, rest[3] is '-', and the digits are "123".
    const size_t prefix = targetName.size() + PartMark.size();
    // The strict length test leaves rest at least seven characters long, so end below cannot
    // underflow; empty digits are caught after parsing.
    if (name.size() <= prefix + UniqueTemplate.size() || !name.starts_with(targetName) ||
        name.substr(targetName.size(), PartMark.size()) != PartMark)
        return 0;
    const std::string_view rest = name.substr(prefix);
    const size_t end = rest.size() - UniqueTemplate.size() - 1;
    const std::string_view unique = rest.substr(end + 1);
    if (rest[end] != PidEnd || !std::all_of(unique.begin(), unique.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) != 0;
        }))
        return 0;
    const std::string_view digits = rest.substr(0, end);
    pid_t pid = 0;
    // A number too large for pid_t sets error, so that name is not taken for a part.
    const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    // As written: no sign, no leading zero.
    if (digits.empty() || digits.front() == '0' || error != std::errc() ||
        stop != digits.data() + digits.size())
        return 0;
    return pid;
}

bool Gone(pid_t pid) {
    // Signal 0 only tests whether the process exists. EPERM (alive but owned by another user) is
    // not ESRCH, so such a part is kept.
    return ::kill(pid, 0) == -1 && errno == ESRCH;
}

} // namespace

std::string PartTemplate(const std::string& target) {
    return target + std::string(PartMark) + std::to_string(::getpid()) + PidEnd +
           std::string(UniqueTemplate);
}

void RemoveStaleParts(const std::string& target) {
    const fs::path path(target);
    const std::string targetName = path.filename().string();
    if (targetName.empty())
        return;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::error_code error;
    fs::directory_iterator it(folder, error);
    // An error opening or stepping through the folder ends the scan quietly; cleanup never makes
    // the write itself fail.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const pid_t pid = PartWriter(it->path().filename().string(), targetName);
        // Zero means the name is not a part. A negative id, which from_chars accepts with a
        // leading '-', is skipped too, because kill would then address a process group.
        if (pid <= 0 || !Gone(pid))
            continue;
        // A link is never followed: only what the writer made goes.
        std::error_code ignored;
        // symlink_status reports a link as neither folder nor regular file, so a link named like a
        // part is left alone.
        const fs::file_status status = it->symlink_status(ignored);
        if (fs::is_directory(status))
            fs::remove_all(it->path(), ignored);
        else if (fs::is_regular_file(status))
            fs::remove(it->path(), ignored);
    }
}

} // namespace swf
