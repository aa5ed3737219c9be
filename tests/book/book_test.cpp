// Polyglot book: published keys, lookups in the real books against a plain
// linear reader, and small fixture books for the edge cases.
#include "book/book.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/position.h"
#include "config/params.h"
#include "config/runtime.h"
#include "frontend/session.h"
#include "support/board_util.h"
#include "support/engine_process.h"
#include "xboard/game.h"

using namespace vendolino;
using vendolino::testing::loadPosition;

namespace {

constexpr std::uint64_t START_KEY = 0x463b96181691fc9cULL;

struct RawEntry {
    std::uint64_t key;
    std::uint16_t move, weight;
};

// Linear reader, independent of the bisection: every complete entry.
std::vector<RawEntry> readAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(f)), {});
    std::vector<RawEntry> out;
    for (size_t i = 0; i + 16 <= b.size(); i += 16) {
        RawEntry e{0, 0, 0};
        for (int j = 0; j < 8; ++j) e.key = e.key << 8 | b[i + j];
        e.move = std::uint16_t(b[i + 8] << 8 | b[i + 9]);
        e.weight = std::uint16_t(b[i + 10] << 8 | b[i + 11]);
        out.push_back(e);
    }
    return out;
}

std::vector<RawEntry> entriesFor(const std::vector<RawEntry>& all, std::uint64_t key) {
    std::vector<RawEntry> out;
    for (const auto& e : all)
        if (e.key == key) out.push_back(e);
    return out;
}

// Book move field from text such as "e7e8q".
std::uint16_t moveField(const char* t) {
    int promo = 0;
    if (t[4]) promo = int(std::string(" nbrq").find(t[4]));
    return std::uint16_t((t[2] - 'a') | (t[3] - '1') << 3 | (t[0] - 'a') << 6 | (t[1] - '1') << 9 |
                         promo << 12);
}

std::string entryBytes(std::uint64_t key, std::uint16_t move, std::uint16_t weight) {
    std::string s;
    for (int i = 7; i >= 0; --i) s += char(key >> (8 * i));
    s += char(move >> 8);
    s += char(move);
    s += char(weight >> 8);
    s += char(weight);
    s += std::string(4, '\0');
    return s;
}

std::string sharedBook(const char* name) {
    return vendolino::testing::sharedPath(std::string("books/") + name);
}

class BookTest : public ::testing::Test {
protected:
    void SetUp() override {
        setStartPosition();
        engineParams.RandBook = 0;
        engineParams.PostThinking = 0;
        dir = vendolino::testing::makeScratchDir();
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        engineParams.RandBook = 0;
        engineParams.PostThinking = 0;
        setMessageSink(nullptr);
        setStartPosition();
    }
    std::string write(const std::string& name, const std::string& bytes) {
        vendolino::testing::writeFile(dir, name, bytes);
        return dir + "/" + name;
    }
    std::string dir;
};

// Runs f with standard output captured and returns what it printed.
template <typename F>
std::string captured(F f) {
    ::testing::internal::CaptureStdout();
    f();
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

}  // namespace

// The published keys of the book format, reached by making the moves, and
// the same positions loaded from FEN text.
TEST(PolyglotKey, PublishedKeys) {
    struct Case {
        std::vector<const char*> moves;
        const char* fen;
        std::uint64_t key;
    };
    const Case cases[] = {
        {{}, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", START_KEY},
        {{"e2e4"}, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
         0x823c9b50fd114196ULL},
        {{"e2e4", "d7d5"}, "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2",
         0x0756b94461c50fb0ULL},
        {{"e2e4", "d7d5", "e4e5"}, "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2",
         0x662fafb965db29d4ULL},
        // f5 next to the e5 pawn: the en-passant file enters the key.
        {{"e2e4", "d7d5", "e4e5", "f7f5"},
         "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 0x22a48b5a8e47ff78ULL},
        {{"e2e4", "d7d5", "e4e5", "f7f5", "e1e2"},
         "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR b kq - 0 3", 0x652a607ca3f242c1ULL},
        {{"e2e4", "d7d5", "e4e5", "f7f5", "e1e2", "e8f7"},
         "rnbq1bnr/ppp1pkpp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR w - - 0 4", 0x00fdd303c946bdd9ULL},
        {{"a2a4", "b7b5", "h2h4", "b5b4", "c2c4"},
         "rnbqkbnr/p1pppppp/8/8/PpP4P/8/1P1PPPP1/RNBQKBNR b KQkq c3 0 3", 0x3c8123ea7b067637ULL},
        {{"a2a4", "b7b5", "h2h4", "b5b4", "c2c4", "b4c3", "a1a3"},
         "rnbqkbnr/p1pppppp/8/8/P6P/R1p5/1P1PPPP1/1NBQKBNR b Kkq - 0 4", 0x5c3f9b829b279560ULL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        setStartPosition();
        for (const char* m : c.moves) ASSERT_EQ(parseAndMakeMove(m), 1) << m;
        const Scacchiera before = *currentPosition;
        EXPECT_EQ(polyglotKey(), c.key);
        // Reading the key leaves the record as it was.
        EXPECT_EQ(before.own, currentPosition->own);
        EXPECT_EQ(before.plane1, currentPosition->plane1);
        EXPECT_EQ(before.castle, currentPosition->castle);
        EXPECT_EQ(before.flags, currentPosition->flags);
        EXPECT_EQ(before.score, currentPosition->score);
        loadPosition(c.fen);
        EXPECT_EQ(polyglotKey(), c.key);
    }
    setStartPosition();
}

// The listing of the real book for the start position and after 1.e4
// matches the entries a plain linear reader finds in the file.
TEST_F(BookTest, RealBookListing) {
    const std::string path = sharedBook("book.bin");
    if (path.empty()) GTEST_SKIP() << "no shared folder with books/book.bin";
    const auto all = readAll(path);
    ASSERT_EQ(all.size(), 180358u);
    for (const char* fen : {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                            "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"}) {
        SCOPED_TRACE(fen);
        loadPosition(fen);
        const auto expected = entriesFor(all, polyglotKey());
        ASSERT_EQ(expected.size(), 13u);
        BookEntry list[MAX_BOOK_MOVES];
        int count = 0;
        ASSERT_EQ(bookLookup(path.c_str(), polyglotKey(), list, count), 1);
        ASSERT_EQ(count, 13);
        double sum = 0;
        for (const auto& e : expected) sum += e.weight;
        std::string lines;
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(list[i].move, expected[i].move);
            EXPECT_EQ(list[i].weight, expected[i].weight);
            char text[6];
            ASSERT_EQ(bookMoveText(expected[i].move, text), 1);
            char line[64];
            std::snprintf(line, sizeof line, "move=%s weight=%5.2f%%\n", text,
                          expected[i].weight / sum * 100.0);
            lines += line;
        }
        int rc = -1;
        EXPECT_EQ(captured([&] { rc = bookShow(path.c_str()); }), lines);
        EXPECT_EQ(rc, 0);
    }
    setStartPosition();
    int rc = -1;
    const std::string shown = captured([&] { rc = bookShow(path.c_str()); });
    EXPECT_EQ(shown.substr(0, 24), "move=e2e4 weight=39.40%\n");
}

// A real book whose length is not a multiple of 16: every complete entry,
// first and last included, is found by the bisection.
TEST_F(BookTest, RealBookWithRaggedEnd) {
    const std::string path = sharedBook("smallbook.bin");
    if (path.empty()) GTEST_SKIP() << "no shared folder with books/smallbook.bin";
    const auto all = readAll(path);
    ASSERT_GT(all.size(), 2u);
    for (std::uint64_t key : {all.front().key, all.back().key, START_KEY, all.back().key + 1,
                              std::uint64_t(0)}) {
        SCOPED_TRACE(key);
        const auto expected = entriesFor(all, key);
        BookEntry list[MAX_BOOK_MOVES];
        int count = -1;
        ASSERT_EQ(bookLookup(path.c_str(), key, list, count), 1);
        ASSERT_EQ(size_t(count), expected.size());
        for (int i = 0; i < count; ++i) EXPECT_EQ(list[i].move, expected[i].move);
    }
    char text[6];
    ASSERT_EQ(bookMove(path.c_str(), text), 0);
    EXPECT_STREQ(text, "e2e4");
}

// Tiny books: one entry, the first entry played without RandBook, the
// 100-entry limit, and listings of entries whose weights are all 0.
TEST_F(BookTest, FixtureBooks) {
    char text[6];
    const std::string one = write("one.bin", entryBytes(START_KEY, moveField("g1f3"), 1));
    ASSERT_EQ(bookMove(one.c_str(), text), 0);
    EXPECT_STREQ(text, "g1f3");

    // Another key before and after: the run in file order, light weight first.
    const std::string run = write(
        "run.bin", entryBytes(START_KEY - 1, moveField("a2a3"), 9) +
                       entryBytes(START_KEY, moveField("b2b3"), 1) +
                       entryBytes(START_KEY, moveField("e2e4"), 900) +
                       entryBytes(START_KEY + 1, moveField("h2h3"), 9));
    ASSERT_EQ(bookMove(run.c_str(), text), 0);
    EXPECT_STREQ(text, "b2b3");
    EXPECT_EQ(captured([&] { bookShow(run.c_str()); }),
              "move=b2b3 weight= 0.11%\nmove=e2e4 weight=99.89%\n");

    std::string zero;
    for (const char* m : {"e2e4", "d2d4"}) zero += entryBytes(START_KEY, moveField(m), 0);
    const std::string zeroPath = write("zero.bin", zero);
    int rc = -1;
    EXPECT_EQ(captured([&] { rc = bookShow(zeroPath.c_str()); }),
              "move=e2e4 weight= 0.00%\nmove=d2d4 weight= 0.00%\n");
    EXPECT_EQ(rc, 0);

    for (int n : {100, 101}) {
        SCOPED_TRACE(n);
        std::string many = entryBytes(START_KEY - 5, moveField("a2a3"), 1);
        for (int i = 0; i < n; ++i) many += entryBytes(START_KEY, moveField("e2e4"), 1);
        many += entryBytes(START_KEY + 5, moveField("a2a3"), 1);
        const std::string path = write("many.bin", many);
        const std::string out = captured([&] { rc = bookMove(path.c_str(), text); });
        if (n == 100) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(out, "");
        } else {
            EXPECT_EQ(rc, 1);
            EXPECT_EQ(out, "#DEBUG: Too many moves in this position (max=100)\n");
            EXPECT_EQ(captured([&] { rc = bookShow(path.c_str()); }),
                      "Too many moves in this position (max=100)\n");
            EXPECT_EQ(rc, 1);
        }
    }
}

// With RandBook every pick is one of the position's entries. The book
// prints no thinking line of its own, PostThinking or not: the xboard loop
// prints the book move's line.
TEST_F(BookTest, RandomPickWithoutThinkingLine) {
    const std::string path = write("two.bin", entryBytes(START_KEY, moveField("d2d4"), 1) +
                                                  entryBytes(START_KEY, moveField("c2c4"), 1));
    engineParams.RandBook = 1;
    char text[6];
    ASSERT_EQ(bookMove(path.c_str(), text), 0);
    EXPECT_TRUE(std::string(text) == "d2d4" || std::string(text) == "c2c4") << text;

    engineParams.RandBook = 0;
    engineParams.PostThinking = 1;
    EXPECT_EQ(captured([&] { bookMove(path.c_str(), text); }), "");
    EXPECT_STREQ(text, "d2d4");
}

// King-onto-rook castling entries become the king's castling move; the same
// trip by a rook or queen keeps its squares. Promotions carry their letter.
TEST_F(BookTest, MoveTexts) {
    struct Case {
        const char* fen;
        const char* book;
        const char* played;
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", "e1g1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1a1", "e1c1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8h8", "e8g8"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8a8", "e8c8"},
        {"3k4/8/8/8/8/8/8/4R1K1 w - - 0 1", "e1a1", "e1a1"},
        {"3k4/8/8/8/8/8/8/K3Q3 w - - 0 1", "e1h1", "e1h1"},
        {"4r3/8/8/8/8/8/8/k5K1 b - - 0 1", "e8a8", "e8a8"},
        {"8/4P3/8/8/8/8/k7/6K1 w - - 0 1", "e7e8q", "e7e8q"},
        {"8/8/8/8/8/8/k3p3/6K1 b - - 0 1", "e2e1n", "e2e1n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.book);
        loadPosition(c.fen);
        const std::string path = write("m.bin", entryBytes(polyglotKey(), moveField(c.book), 1));
        char text[6];
        ASSERT_EQ(bookMove(path.c_str(), text), 0);
        EXPECT_STREQ(text, c.played);
        EXPECT_EQ(captured([&] { bookShow(path.c_str()); }),
                  std::string("move=") + c.played + " weight=100.00%\n");
    }
}

// Broken books never crash and never hand out a move that is not legal.
TEST_F(BookTest, BadBooksGiveNoMove) {
    char text[6];
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string unsorted;
    for (std::uint64_t k : {START_KEY + 9, START_KEY, START_KEY - 9, START_KEY + 3})
        unsorted += entryBytes(k, moveField("e2e4"), 1);
    const Case cases[] = {
        {"empty.bin", ""},
        {"short.bin", entryBytes(START_KEY, moveField("e2e4"), 1).substr(0, 15)},
        {"illegal.bin", entryBytes(START_KEY, moveField("e2e5"), 1)},
        {"blocked.bin", entryBytes(START_KEY, moveField("e1h1"), 1)},
        {"nonsense.bin", entryBytes(START_KEY, 0x7FFF, 1)},
        {"unsorted.bin", unsorted},
        {"ragged.bin", entryBytes(START_KEY, moveField("e2e5"), 1) + "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.name, c.bytes);
        int rc = -1;
        captured([&] { rc = bookMove(path.c_str(), text); });
        if (rc == 0) {
            EXPECT_EQ(parseAndMakeMove(text), 1) << text;
            setStartPosition();
        }
        if (std::string(c.name) != "unsorted.bin") {
            EXPECT_EQ(rc, 1);
        }
        captured([&] { bookShow(path.c_str()); });
        EXPECT_EQ(currentPosition, PositionStack);
    }
    const std::string shown = captured([&] { bookShow((dir + "/short.bin").c_str()); });
    EXPECT_EQ(shown, "463b96181691fc9c: No such key\n");
}

// The session's book rule: the book answers while the Book setting is on and
// the front end's count of moves is within its bound: xboard and UCI after
// at most 20 moves (each counted its own way), the console on every move.
// The move found is not made.
TEST_F(BookTest, SessionRuleKeepsEachFrontEndsBound) {
    const std::string path = write("one.bin", entryBytes(START_KEY, moveField("g1f3"), 1));
    ASSERT_LT(path.size(), sizeof engineParams.BookFile);
    char savedFile[sizeof engineParams.BookFile];
    std::memcpy(savedFile, engineParams.BookFile, sizeof savedFile);
    const std::int32_t savedBook = engineParams.Book;
    std::snprintf(engineParams.BookFile, sizeof engineParams.BookFile, "%s", path.c_str());
    struct Case {
        std::int32_t book, moves, bound;
        bool answers;
    };
    const Case cases[] = {
        {1, 0, XBOARD_BOOK_MOVES, true},       {1, 20, XBOARD_BOOK_MOVES, true},
        {1, 21, XBOARD_BOOK_MOVES, false},     {1, 20, UCI_BOOK_MOVES, true},
        {1, 21, UCI_BOOK_MOVES, false},        {1, 5000, CONSOLE_BOOK_MOVES, true},
        {1, INT32_MAX, CONSOLE_BOOK_MOVES, true}, {0, 0, XBOARD_BOOK_MOVES, false},
        {0, 0, CONSOLE_BOOK_MOVES, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.book) + " " + std::to_string(c.moves) + " " + std::to_string(c.bound));
        engineParams.Book = c.book;
        char text[6] = "none";
        EXPECT_EQ(bookMoveWithin(c.moves, c.bound, text), c.answers);
        if (c.answers) {
            EXPECT_STREQ(text, "g1f3");
        }
        EXPECT_EQ(currentPosition, PositionStack);
    }
    engineParams.Book = savedBook;
    std::memcpy(engineParams.BookFile, savedFile, sizeof savedFile);
}

// A missing book: the file name and the system's reason on standard error,
// behind "#" under the xboard loop's messages, and no move.
TEST_F(BookTest, MissingBook) {
    const std::string path = dir + "/absent.bin";
    char text[6];
    for (int xboard : {0, 1}) {
        setMessageSink(xboard ? xboardMessages : nullptr);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(bookMove(path.c_str(), text), 1);
        EXPECT_EQ(bookShow(path.c_str()), 1);
        const std::string err = ::testing::internal::GetCapturedStderr();
        const std::string line = (xboard ? "#" : "") + path + ": No such file or directory\n";
        EXPECT_EQ(err, line + line);
    }
}
