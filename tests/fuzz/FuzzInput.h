// Cutting a fuzz input into the texts a target needs.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

namespace tarvik::fuzz {

// Texts of a few bytes up to MaxPartLength, so that every part carries some structure; the last
// part of an input takes whatever remains.
constexpr std::size_t MaxPartLength = 64;

inline std::string Part(FuzzedDataProvider& input) {
    return input.ConsumeRandomLengthString(MaxPartLength);
}

} // namespace tarvik::fuzz
