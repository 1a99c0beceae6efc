#pragma once

#include <string>

namespace swf {

// The temporary parts an output is written into before it is put in place
// carry the writer's process id, "<target>.tmp-<pid>-XXXXXX", so that a part
// left by a process that was killed is known as such and removed by the next
// write to the same output, while a part of a process that still runs is kept.

// The template for mkstemp or mkdtemp of a part of target.
std::string PartTemplate(const std::string& target);

// Removes the parts of target (files, or folders with what they hold) whose
// writer no longer runs; anything else beside it stays, and so does a part
// that cannot be removed.
void RemoveStaleParts(const std::string& target);

} // namespace swf
