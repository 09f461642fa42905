// Sanitizer defaults of every fuzz target; ASAN_OPTIONS given at run time add to them.

extern "C" {

// Freed memory waits in a quarantine of 16 MiB instead of 256 MiB before it is reused: a use
// after free is still caught for the thousands of allocations that follow, and the allocator
// stops touching fresh pages on every input, which costs more than the input itself.
const char* __asan_default_options();
const char* __asan_default_options() {
    return "quarantine_size_mb=16";
}
}
