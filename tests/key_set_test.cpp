// Many key files at once, checked on the hardware threads: the same keys in
// the same order as one ReadPublicKey after another, and the same first failure.

#include "key_set.h"

#include <cstddef>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "test_support.h"

namespace pembake::test {
namespace {

// Enough keys for every hardware thread here to take several batches.
constexpr std::size_t kKeyCount = 1000;
static_assert(kKeyCount > 8 * kKeysForThreads);

// Either every key's hex, or the first failure's message.
struct Outcome {
    std::vector<std::string> hexes;
    std::string failure;
};

bool operator==(const Outcome& a, const Outcome& b) {
    return a.hexes == b.hexes && a.failure == b.failure;
}
std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    return out << outcome.hexes.size() << " keys, failure \"" << outcome.failure << "\"";
}

Outcome SerialOutcome(const std::vector<std::string>& paths, TestKeys testKeys) {
    Outcome outcome;
    try {
        for (const std::string& path : paths)
            outcome.hexes.push_back(ToHex(ReadPublicKey(path, testKeys)));
    } catch (const std::runtime_error& error) {
        outcome = {{}, error.what()};
    }
    return outcome;
}

Outcome ParallelOutcome(const std::vector<std::string>& paths, TestKeys testKeys) {
    Outcome outcome;
    try {
        for (const KeyFromFile& key : ReadPublicKeys(paths, testKeys))
            outcome.hexes.push_back(ToHex(key.key));
    } catch (const std::runtime_error& error) {
        outcome.failure = error.what();
    }
    return outcome;
}

// The two fixture keys and their negations, which are valid keys too, in an
// order without a short period, so that keys out of place show.
std::string GoodKeyBytes(std::size_t i) {
    std::string key = (i ^ (i >> 3)) % 2 == 0 ? kFixtureKeyBytes : kOtherKeyBytes;
    if ((i * 7 / 5) % 2 != 0) key[31] = static_cast<char>(key[31] ^ 0x80);
    return key;
}

class KeySetTest : public TempDirTest {
protected:
    // kKeyCount good key files, each named for its place.
    std::vector<std::string> WriteGoodKeys() const {
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < kKeyCount; ++i) {
            paths.push_back(At("key" + std::to_string(i) + ".pem").string());
            WriteFile(paths.back(), PemOf(GoodKeyBytes(i)));
        }
        return paths;
    }
    // A key file that fails, in place of the key at index.
    void PutBadFile(std::vector<std::string>& paths, std::size_t index,
                    const std::string& contents) const {
        paths[index] = At("bad" + std::to_string(index) + ".pem").string();
        WriteFile(paths[index], contents);
    }
};

const std::string kSmallOrder = "0100000000000000000000000000000000000000000000000000000000000000";
const std::string kNotInSubgroup =
    "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
const std::string kOffCurve = "0200000000000000000000000000000000000000000000000000000000000000";
const std::string kNonCanonical =
    "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f";
const std::string kRfc8032Test1 =
    "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";

TEST_F(KeySetTest, GivesTheKeysAndTheFirstFailureOfASerialRun) {
    const std::string kNoBody = "no key here\n";
    const struct {
        std::map<std::size_t, std::string> bad;  // index: file contents
        std::size_t firstFailure;                // kKeyCount for none
    } kCases[] = {
        {{}, kKeyCount},
        {{{600, PemOf(BytesOfHex(kSmallOrder))}, {200, PemOf(BytesOfHex(kNotInSubgroup))}}, 200},
        {{{0, PemOf(BytesOfHex(kNonCanonical))}}, 0},
        {{{kKeyCount - 1, PemOf(BytesOfHex(kOffCurve))}}, kKeyCount - 1},
        // A key that fails its check, then a file that cannot be read at all.
        {{{300, PemOf(BytesOfHex(kSmallOrder))}, {301, kNoBody}}, 300},
        {{{500, kNoBody}, {700, PemOf(BytesOfHex(kSmallOrder))}}, 500},
        {{{100, PemOf(BytesOfHex(kRfc8032Test1))}}, 100},
        // Across the edge of two threads' batches.
        {{{33, PemOf(BytesOfHex(kOffCurve))}, {32, PemOf(BytesOfHex(kSmallOrder))}}, 32},
    };
    const std::vector<std::string> good = WriteGoodKeys();
    for (const auto& c : kCases) {
        std::vector<std::string> paths = good;
        for (const auto& [index, contents] : c.bad) PutBadFile(paths, index, contents);
        SCOPED_TRACE(c.firstFailure);
        const Outcome serial = SerialOutcome(paths, TestKeys::kRefuse);
        EXPECT_EQ(ParallelOutcome(paths, TestKeys::kRefuse), serial);
        EXPECT_EQ(ParallelOutcome(paths, TestKeys::kAllow), SerialOutcome(paths, TestKeys::kAllow));
        if (c.firstFailure == kKeyCount) {
            EXPECT_EQ(serial.hexes.size(), kKeyCount);
        } else {
            EXPECT_NE(serial.failure.find(paths[c.firstFailure]), std::string::npos)
                << serial.failure;
        }
    }
}

// Every thread finds failures at once, in whatever order they run.
TEST_F(KeySetTest, OfManyFailingKeysTheFirstIsReported) {
    std::vector<std::string> paths = WriteGoodKeys();
    for (std::size_t i = 100; i < kKeyCount; ++i)
        PutBadFile(paths, i, PemOf(BytesOfHex(i % 2 == 0 ? kSmallOrder : kOffCurve)));
    for (int run = 0; run < 3; ++run) {
        EXPECT_EQ(ParallelOutcome(paths, TestKeys::kRefuse).failure,
                  paths[100] +
                      ": weak Ed25519 public key (a point of small order), under which "
                      "signatures can be forged");
    }
}

TEST_F(KeySetTest, AMissingFileAfterAFailingKeyGivesTheKeysFailure) {
    std::vector<std::string> paths = WriteGoodKeys();
    PutBadFile(paths, 400, PemOf(BytesOfHex(kSmallOrder)));
    paths[401] = At("missing.pem").string();
    const Outcome outcome = ParallelOutcome(paths, TestKeys::kRefuse);
    EXPECT_EQ(outcome, SerialOutcome(paths, TestKeys::kRefuse));
    EXPECT_EQ(outcome.failure.rfind(paths[400] + ": weak Ed25519 public key", 0), 0u)
        << outcome.failure;
}

#ifndef _WIN32
// Opening a FIFO with no writer blocks: a failing key before it must end the
// run first, as it does in a serial run.
TEST_F(KeySetTest, AFifoAfterAFailingKeyIsNeverOpened) {
    std::vector<std::string> paths = WriteGoodKeys();
    PutBadFile(paths, 10, PemOf(BytesOfHex(kNotInSubgroup)));
    paths[500] = At("fifo.pem").string();
    ASSERT_EQ(mkfifo(paths[500].c_str(), 0600), 0);
    const Outcome outcome = ParallelOutcome(paths, TestKeys::kRefuse);
    EXPECT_EQ(outcome.failure,
              paths[10] + ": not a valid Ed25519 public key (not in the prime-order subgroup)");
}

TEST_F(KeySetTest, AFifoAmongGoodKeysIsReadInItsPlace) {
    std::vector<std::string> paths = WriteGoodKeys();
    paths[500] = At("fifo.pem").string();
    ASSERT_EQ(mkfifo(paths[500].c_str(), 0600), 0);
    std::thread writer([&] { std::ofstream(paths[500]) << PemOf(kOtherKeyBytes); });
    const Outcome outcome = ParallelOutcome(paths, TestKeys::kRefuse);
    writer.join();
    ASSERT_EQ(outcome.failure, "");
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        EXPECT_EQ(outcome.hexes[i], i == 500 ? kOtherKeyHex : HexOf(GoodKeyBytes(i))) << i;
    }
}
#endif

}  // namespace
}  // namespace pembake::test
