#pragma once

#include <chrono>
#include <thread>

// A bound on real time that only a hang exceeds, however busy the machine is.
constexpr std::chrono::seconds HangLimit{30};

// Polls `done` every 10 ms until it holds or `limit` of real time has passed; true when done.
template <class Done> bool waitUntil(Done done, std::chrono::milliseconds limit = HangLimit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
