#pragma once

// How the programs end on a signal: a file size limit (SIGXFSZ) is ignored, so that a write
// past it fails with EFBIG and takes the normal error path; SIGINT, SIGTERM and SIGHUP remove
// the temporary files of the writes under way (RemoveUnfinishedFiles), say so on stderr as
// "<program>: stopped by SIGINT; its unfinished output was removed" and end the program by
// the same signal, so that the caller sees why it ended.
namespace ProgramSignals {

// `program` (a string that lives as long as the process) names the program in the line.
void install(const char* program);

} // namespace ProgramSignals
