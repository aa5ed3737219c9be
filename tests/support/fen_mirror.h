// The colour-mirrored twin of a FEN text: ranks reversed, colours and the
// side to move swapped. Perft counts of the twin equal the original's.
#pragma once

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace vendolino::testing {

inline std::string mirrorFen(const std::string& fen) {
    std::istringstream in(fen);
    std::string placement, side, castle, ep, rest;
    in >> placement >> side >> castle >> ep;
    std::getline(in, rest);
    std::vector<std::string> ranks;
    std::string rank;
    for (char c : placement) {
        if (c == '/') {
            ranks.push_back(rank);
            rank.clear();
        } else {
            rank += char(std::isupper(c) ? std::tolower(c) : std::toupper(c));
        }
    }
    ranks.push_back(rank);
    std::string out;
    for (auto r = ranks.rbegin(); r != ranks.rend(); ++r) out += (out.empty() ? "" : "/") + *r;
    out += side == "w" ? " b " : " w ";
    if (castle == "-") {
        out += "-";
    } else {
        for (char c : castle) out += char(std::isupper(c) ? std::tolower(c) : std::toupper(c));
    }
    if (ep == "-")
        out += " -";
    else
        out += std::string(" ") + ep[0] + (ep[1] == '3' ? '6' : '3');
    return out + rest;
}

}  // namespace vendolino::testing
