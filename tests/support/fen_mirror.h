// The colour-mirrored twin of a FEN text: ranks reversed, colours and the
// side to move swapped. Perft counts, evaluations and tablebase values of
// the twin equal the original's.
#pragma once

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace vendolino::testing {

inline char swapCase(char c) {
    const auto u = static_cast<unsigned char>(c);
    return char(std::isupper(u) ? std::tolower(u) : std::toupper(u));
}

// Fields missing from the text stay missing from the twin.
inline std::string mirrorFen(const std::string& fen) {
    std::istringstream in(fen);
    std::string placement, side, castle, ep, rest;
    in >> placement >> side >> castle >> ep;
    std::getline(in, rest);
    std::vector<std::string> ranks(1);
    for (char c : placement) {
        if (c == '/')
            ranks.emplace_back();
        else
            ranks.back() += swapCase(c);
    }
    std::string out;
    for (auto r = ranks.rbegin(); r != ranks.rend(); ++r) out += (out.empty() ? "" : "/") + *r;
    if (side.empty()) return out;
    out += side == "w" ? " b" : " w";
    if (castle.empty()) return out;
    out += ' ';
    for (char c : castle) out += castle == "-" ? c : swapCase(c);
    if (ep.empty()) return out;
    if (ep.size() == 2)
        out += std::string(" ") + ep[0] + (ep[1] == '3' ? '6' : '3');
    else
        out += " " + ep;
    return out + rest;
}

}  // namespace vendolino::testing
