#pragma once
// The guard around every export of a module library. The shell loads the library for one call and unloads it
// right after, so nothing may escape the call:
// - a call made while one of the library's calls runs (from inside one of its windows), or in a program without
//   windows, is refused;
// - no exception crosses back: a missing folder is told in its own box, anything else in the unforeseen-error box;
// - a server database whose schema is older than the module's is upgraded only after the user agreed (asked once
//   per run, by the shell or the first module that meets it), and the work is then done again;
// - objects Qt deletes later (the editors of item views, closed windows) go before the call returns, while the
//   library's code is still loaded.
#include <functional>

namespace dovrel {

// Runs one export's work; false when it was refused or failed. What the work stored before a failure stays stored:
// the export reads its result from its own data afterwards.
bool moduleCall(const std::function<void()>& work);

} // namespace dovrel
