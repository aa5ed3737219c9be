// The evaluation graph of an annotated game as a standalone SVG drawing:
// White's score after each move, clamped to 10 pawns either way, the move
// numbers along the bottom, the marked moves as dots on the curve.
#include <cstdio>
#include <string>

#include "frontend/annotate.h"
#include "search/search.h"

namespace vendolino {

namespace {

// The drawing's layout in pixels: the plot spans PLOT_LEFT..PLOT_RIGHT and
// PLOT_TOP..PLOT_BOTTOM, +10 pawns at the top, 0 in the middle.
constexpr int WIDTH = 640, HEIGHT = 260;
// The plot is 584 by 200 pixels, which puts the zero line at y = 128 and makes one pawn 10 pixels
// high.
constexpr int PLOT_LEFT = 40, PLOT_RIGHT = 624, PLOT_TOP = 28, PLOT_BOTTOM = 228;
constexpr int CLAMP_CENTIPAWNS = 1000;

constexpr const char* CURVE_COLOUR = "#1f5fbf";
constexpr const char* BLACK_SIDE_COLOUR = "#e4e4e4";
// By NAG: ?? red, ? orange, ?! yellow.
const char* markColour(int mark) { return mark == 4 ? "#d7191c" : mark == 2 ? "#f07f00" : "#e6c300"; }

// Spreads the points evenly from edge to edge: of 41 points, number 10 lies at 40 + 584 * 10 / 40
// = 186. A game without moves has one point, and the span of 1 then avoids a division by zero and
// places it at the left edge.
double xOf(int point, int points) {
    const int span = points > 1 ? points - 1 : 1;
    return PLOT_LEFT + double(PLOT_RIGHT - PLOT_LEFT) * point / span;
}

// Mates and large scores both end up on the plot's edge. SVG's y grows downwards, so the score is
// subtracted from the clamp: +250 gives 28 + 200 * 750 / 2000 = 103, above the middle.
double yOf(int score) {
    if (score > MATE_FOUND || score > CLAMP_CENTIPAWNS) score = CLAMP_CENTIPAWNS;
    if (score < -MATE_FOUND || score < -CLAMP_CENTIPAWNS) score = -CLAMP_CENTIPAWNS;
    return PLOT_TOP + double(PLOT_BOTTOM - PLOT_TOP) * (CLAMP_CENTIPAWNS - score) / (2.0 * CLAMP_CENTIPAWNS);
}

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

// Replaces the characters that would break the markup, since titles are free text. Working one
// character at a time keeps the & of an inserted entity from being replaced again.
std::string xmlText(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

}  // namespace

// Builds the drawing from back to front, because SVG paints later elements over earlier ones:
// background, shading, frame and axes, then the curve, and the marks on top of it. The graph must
// hold one score more than it has marks.
std::string evalGraphSvg(const EvalGraph& g) {
    const int points = int(g.whiteScores.size());
    const double mid = yOf(0);
    std::string s;
    s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(WIDTH) + "\" height=\"" +
         std::to_string(HEIGHT) + "\" viewBox=\"0 0 " + std::to_string(WIDTH) + " " + std::to_string(HEIGHT) +
         "\" font-family=\"sans-serif\" font-size=\"11\">\n";
    s += "<title>" + xmlText(g.title) + "</title>\n";
    s += "<rect width=\"" + std::to_string(WIDTH) + "\" height=\"" + std::to_string(HEIGHT) +
         "\" fill=\"#ffffff\"/>\n";
    // Black's half of the plot shaded, the zero line, the frame.
    s += "<rect x=\"" + std::to_string(PLOT_LEFT) + "\" y=\"" + number(mid) + "\" width=\"" +
         std::to_string(PLOT_RIGHT - PLOT_LEFT) + "\" height=\"" + number(PLOT_BOTTOM - mid) + "\" fill=\"" +
         BLACK_SIDE_COLOUR + "\"/>\n";
    s += "<rect x=\"" + std::to_string(PLOT_LEFT) + "\" y=\"" + std::to_string(PLOT_TOP) + "\" width=\"" +
         std::to_string(PLOT_RIGHT - PLOT_LEFT) + "\" height=\"" + std::to_string(PLOT_BOTTOM - PLOT_TOP) +
         "\" fill=\"none\" stroke=\"#808080\"/>\n";
    s += "<line x1=\"" + std::to_string(PLOT_LEFT) + "\" y1=\"" + number(mid) + "\" x2=\"" +
         std::to_string(PLOT_RIGHT) + "\" y2=\"" + number(mid) + "\" stroke=\"#808080\" stroke-dasharray=\"4 3\"/>\n";
    s += "<text x=\"" + std::to_string(PLOT_LEFT) + "\" y=\"18\" font-size=\"13\">" + xmlText(g.title) +
         "</text>\n";
    for (int pawns : {10, 5, 0, -5, -10}) {
        // The labels end 6 pixels left of the plot, and the 4 pixels added to y lower the baseline
        // so that the figures sit level with their score. Only positive values need a sign added.
        s += "<text x=\"" + std::to_string(PLOT_LEFT - 6) + "\" y=\"" + number(yOf(pawns * 100) + 4) +
             "\" text-anchor=\"end\">" + (pawns > 0 ? "+" : "") + std::to_string(pawns) + "</text>\n";
    }
    // Move numbers at the point after White's move, about a dozen of them.
    const int moves = (points - 1 + g.firstPly + 1) / 2;
    int step = 1;
    // Takes the smallest round step that needs no more than 12 labels: for 45 moves, 2 covers only
    // 24 but 5 covers 60, so every fifth move is labelled. The assignment inside the test keeps
    // the last step tried, so very long games use 100.
    for (int k : {1, 2, 5, 10, 20, 50, 100})
        if ((step = k) * 12 >= moves) break;
    for (int m = step; m <= moves; m += step) {
        // Here m counts the game's moves from 1. When White starts, move 1 ends at point 1, as
        // point 0 is the position before it; when Black starts, White's part of move 1 is already
        // over at point 0.
        const int point = 2 * (m - 1) + 1 - g.firstPly;
        if (point < 0 || point >= points) continue;
        const double x = xOf(point, points);
        s += "<line x1=\"" + number(x) + "\" y1=\"" + std::to_string(PLOT_BOTTOM) + "\" x2=\"" + number(x) +
             "\" y2=\"" + std::to_string(PLOT_BOTTOM + 4) + "\" stroke=\"#808080\"/>\n";
        // The label uses the game's own numbering: in a game starting at move 30, m = 5 is shown
        // as 34.
        s += "<text x=\"" + number(x) + "\" y=\"" + std::to_string(PLOT_BOTTOM + 16) +
             "\" text-anchor=\"middle\">" + std::to_string(g.firstMoveNumber + m - 1) + "</text>\n";
    }
    // The curve, then the marks on it.
    s += "<polyline fill=\"none\" stroke=\"" + std::string(CURVE_COLOUR) +
         "\" stroke-width=\"2.5\" stroke-linejoin=\"round\" points=\"";
    for (int p = 0; p < points; ++p) {
        if (p) s += ' ';
        s += number(xOf(p, points)) + "," + number(yOf(g.whiteScores[std::size_t(p)]));
    }
    s += "\"/>\n";
    for (std::size_t i = 0; i < g.marks.size(); ++i) {
        const int mark = g.marks[i];
        if (!mark) continue;
        // Mark i belongs to the move that leads from point i to point i + 1, so the dot sits on
        // the score after the move.
        const int p = int(i) + 1;
        // A blunder gets the larger dot, so it stands out by size as well as colour.
        s += "<circle class=\"nag" + std::to_string(mark) + "\" cx=\"" + number(xOf(p, points)) + "\" cy=\"" +
             number(yOf(g.whiteScores[std::size_t(p)])) + "\" r=\"" + (mark == 4 ? "6" : "4.5") +
             "\" fill=\"" + markColour(mark) + "\" stroke=\"#ffffff\" stroke-width=\"1\"/>\n";
    }
    // The key to the marks.
    int x = PLOT_RIGHT - 290;
    // The entries run from the mildest to the gravest mark at x = 334, 434 and 534, on the title's
    // line above the plot, in the same colours as the dots.
    for (int mark : {6, 2, 4}) {
        const char* label = mark == 6 ? "inaccuracy ?!" : mark == 2 ? "mistake ?" : "blunder ??";
        s += "<circle cx=\"" + std::to_string(x) + "\" cy=\"14\" r=\"4.5\" fill=\"" + markColour(mark) + "\"/>\n";
        s += "<text x=\"" + std::to_string(x + 8) + "\" y=\"18\">" + label + "</text>\n";
        x += 100;
    }
    s += "</svg>\n";
    return s;
}

}  // namespace vendolino
