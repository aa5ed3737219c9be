// Attack maps of both sides, hanging pieces and king safety.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "eval/evalthread.h"
#include "eval/evaldisplay.h"

namespace vendolino {

// One byte per real square (a1 = 0 from white's side, whoever is to move):
// bits 0-2 number of attackers, bit 3 pawn, bit 4 knight or bishop, bit 5
// rook, bit 6 queen, bit 7 king. An attack adds 1 to the byte, then ORs in
// the piece's bit. attTratto belongs to the side to move of the record as
// it stands, attAvv to the other side.
// Each search thread has its own pair; these are the main thread's.
inline std::uint8_t (&attTratto)[64] = mainEval.attTratto;
inline std::uint8_t (&attAvv)[64] = mainEval.attAvv;

constexpr std::uint8_t ATT_PAWN = 8;
constexpr std::uint8_t ATT_MINOR = 16;
constexpr std::uint8_t ATT_ROOK = 32;
constexpr std::uint8_t ATT_QUEEN = 64;
constexpr std::uint8_t ATT_KING = 128;

// Fill both maps of thread t for its current record; flips the record twice.
void buildAttackMaps(EvalThread& t);
// Exchange the two maps (between the two passes of the evaluation).
void swapAttackMaps(EvalThread& t);

// Hanging pieces and, when the enemy has a queen, king safety for the side
// to move of thread t's record, added to passSum. May set t.kingDanger.
std::int32_t threatTerms(EvalThread& t, std::int32_t passSum, int ownKingSquare);
// The same, also writing the terms into rec.
std::int32_t threatTermsRecorded(EvalThread& t, std::int32_t passSum, int ownKingSquare,
                                 EvalTerms& rec);

}  // namespace vendolino
