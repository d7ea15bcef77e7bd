// Random texts over a small alphabet, for the differential tests of the text helpers.
#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace tarvik::test {

// Each byte drawn from alphabet; small alphabets rich in fold partners and lead bytes make
// near-matches and matches common.
inline std::string RandomText(std::mt19937& random, const std::string& alphabet,
                              std::size_t length) {
    std::string text(length, ' ');
    for (char& c : text) {
        c = alphabet[random() % alphabet.size()];
    }
    return text;
}

} // namespace tarvik::test
