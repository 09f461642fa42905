#pragma once

#include <cstdint>
#include <string>

// What the main window says while a data log records: the file's name, how long it has been
// recording and how many records it holds.
namespace RecordingStatus {

// "Recording DATA0001.LOG: 1:02:03, 12 345 records" (minutes and seconds below an hour);
// `path` is the log's path, of which the name is shown.
std::string text(const std::string& path, double seconds, std::uint64_t records);
// The dashboard's caption while recording: "<caption> - Recording DATA0001.LOG".
std::string dashboardCaption(const std::string& caption, const std::string& path);
// Whole records in the log at `path` so far (0 when it cannot be read).
std::uint64_t recordsIn(const std::string& path);

} // namespace RecordingStatus
