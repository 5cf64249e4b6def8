#pragma once
// The bytes of the benchmark print job. The Java harness builds the same bytes
// (JniBench.printJob), so that both sides send, and the logger dumps, the same data.

#include <cstddef>
#include <vector>

inline std::vector<unsigned char> PrintJob(size_t dwSize)
{
    std::vector<unsigned char> job(dwSize);
    for (size_t i = 0; i < dwSize; ++i)
        job[i] = static_cast<unsigned char>(i % 251);
    return job;
}
