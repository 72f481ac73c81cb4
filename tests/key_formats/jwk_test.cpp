#include <string>

#include <gtest/gtest.h>

#include "key_intake.h"
#include "test_support.h"

namespace pembake::test {
namespace {

using JwkKeyTest = KeyFileTest;

// The fixture key as a JWK's "x": URL-safe Base64 without its one '='.
const std::string kX = UrlSafeBase64(kFixtureKeyBytes).substr(0, 43);

std::string JwkOf(const std::string& x) {
    return R"({"kty":"OKP","crv":"Ed25519","x":")" + x + R"("})";
}

TEST_F(JwkKeyTest, ReadsTheKeyAndIgnoresOtherMembers) {
    // The fixture's x holds '-' and '_', so the URL-safe alphabet is read.
    ASSERT_NE(kX.find('-'), std::string::npos);
    ASSERT_NE(kX.find('_'), std::string::npos);
    const std::string kCases[] = {
        JwkOf(kX),
        // Any member order, other members of every JSON type, and the layout
        // that pretty printers and Windows editors give.
        "\xEF\xBB\xBF\r\n{\r\n  \"x\": \"" + kX +
            "\",\r\n  \"kid\": \"release\",\r\n  \"use\": \"sig\",\r\n  \"alg\": \"EdDSA\",\r\n"
            "  \"key_ops\": [\"verify\"],\r\n  \"crv\": \"Ed25519\",\r\n  \"kty\": "
            "\"OKP\"\r\n}\r\n",
        R"({"ext":{"n":[0,-1.5e+3,2E-2,10,true,false,null,{}],"s":"\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00"},)"
        R"("kty":"OKP","crv":"Ed25519","x":")" +
            kX + R"("})",
        // Escaped names and values are the same names and values.
        R"({"\u006bty":"\u004FKP","crv":"Ed25519","x":")" + kX + R"("})",
        R"({"keys":[)" + JwkOf(kX) + "]}\n",
    };
    for (const auto& contents : kCases) EXPECT_EQ(Read(contents), kFixtureKeyHex) << contents;
}

// The x with the bits that the last character leaves over set.
std::string WithBitsLeftOver(std::string x) {
    const std::string kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    x.back() = kAlphabet[kAlphabet.find(x.back()) + 1];
    return x;
}

std::string StandardAlphabet(std::string x) {
    for (char& c : x) c = c == '-' ? '+' : c == '_' ? '/' : c;
    return x;
}

TEST_F(JwkKeyTest, RefusesOtherKeysAndABadX) {
    const std::string kPrivate = KeyPath() +
                                 ": JWK private key, not a public key; remove its \"d\" member "
                                 "to get the public key";
    const std::string kMalformed = KeyPath() + ": malformed JWK (";
    const struct {
        std::string contents;
        std::string message;
    } kCases[] = {
        {R"({"kty":"OKP","crv":"Ed25519","d":"nWGxne_9WmC6hEr0kuwsxERJxWl7MmkZcDusAxyuf2A","x":")" +
             kX + R"("})",
         kPrivate},
        {R"({"keys":[{"kty":"OKP","crv":"Ed25519","x":")" + kX + R"(","d":null}]})", kPrivate},
        {R"({"kty":"EC","crv":"P-256","x":"f83OJ3D2xF1Bg8vub9tLe1gHMzV76e8Tus9uPHvRVEU"})",
         KeyPath() + ": JWK of type EC P-256, not OKP Ed25519"},
        {R"({"kty":"OKP","crv":"X25519","x":")" + kX + R"("})",
         KeyPath() + ": JWK of type OKP X25519, not OKP Ed25519"},
        // A type without curves is named alone, even when it has a private part.
        {R"({"kty":"RSA","n":"0vx7","e":"AQAB","d":"X4cT"})",
         KeyPath() + ": JWK of type RSA, not OKP Ed25519"},
        {R"({"kty":"oct","k":"GawgguFyGrWKav7AX4VKUg"})",
         KeyPath() + ": JWK of type oct, not OKP Ed25519"},
        // Names from the file are shown on one line.
        {R"({"kty":"a\nb","crv":"Ed25519"})",
         KeyPath() + ": JWK of type a?b Ed25519, not OKP Ed25519"},
        {JwkOf(kX + "="), kMalformed + "\"x\" has padding)"},
        {JwkOf(StandardAlphabet(kX)), kMalformed + "\"x\" has a character outside base64url)"},
        {JwkOf(kX.substr(0, 42)), kMalformed + "\"x\" has 42 characters, not 43)"},
        {JwkOf(kX + "A"), kMalformed + "\"x\" has 44 characters, not 43)"},
        {JwkOf(WithBitsLeftOver(kX)),
         kMalformed + "\"x\" has bits left over in its last character)"},
        {R"({"kty":"OKP","crv":"Ed25519"})", kMalformed + "no \"x\" member)"},
        {R"({"kty":"OKP","crv":"Ed25519","x":32})", kMalformed + "\"x\" is not a string)"},
        {R"({"kty":["OKP"],"crv":"Ed25519"})", kMalformed + "\"kty\" is not a string)"},
        {R"({"kty":"OKP","crv":null})", kMalformed + "\"crv\" is not a string)"},
        {R"({"keys":[{"crv":"Ed25519"}]})", kMalformed + "no \"kty\" member)"},
    };
    for (const auto& c : kCases) EXPECT_EQ(Read(c.contents), c.message) << c.contents;
}

TEST_F(JwkKeyTest, HoldsOneKey) {
    const std::string kMoreThanOne =
        KeyPath() + ": holds more than one key; give each key a file of its own";
    const std::string kOther = UrlSafeBase64(kOtherKeyBytes).substr(0, 43);
    const struct {
        std::string contents;
        std::string message;
    } kCases[] = {
        {R"({"keys":[)" + JwkOf(kX) + "," + JwkOf(kOther) + "]}", kMoreThanOne},
        {R"({"keys":[]})", KeyPath() + ": JWK Set holds no key"},
        {R"({"keys":{"kty":"OKP"}})",
         KeyPath() + ": malformed JWK (\"keys\" is not an array of objects)"},
        {R"({"keys":[)" + JwkOf(kX) + ",1]}",
         KeyPath() + ": malformed JWK (\"keys\" is not an array of objects)"},
        // Nothing after the key is silently dropped.
        {JwkOf(kX) + "\r\n\r\n" + JwkOf(kOther) + "\r\n",
         KeyPath() + ": line 3: unexpected text after the key"},
        {JwkOf(kX) + " ,", KeyPath() + ": line 1: unexpected text after the key"},
    };
    for (const auto& c : kCases) EXPECT_EQ(Read(c.contents), c.message) << c.contents;
}

TEST_F(JwkKeyTest, ParsesTheJsonStrictly) {
    const std::string kError = KeyPath() + ": malformed JWK (JSON error on line ";
    const std::string kStart = R"({"kty":"OKP","crv":"Ed25519","x":")" + kX + "\"";
    const struct {
        std::string contents;
        std::string message;
    } kCases[] = {
        // Duplicate names are refused wherever they are, escaped or not.
        {kStart + R"(,"x":")" + kX + "\"}", KeyPath() + ": malformed JWK (duplicate member \"x\")"},
        {kStart + R"(,"\u0078":")" + kX + "\"}",
         KeyPath() + ": malformed JWK (duplicate member \"x\")"},
        {kStart + R"(,"ext":{"a":1,"a":2}})",
         KeyPath() + ": malformed JWK (duplicate member \"a\")"},
        {kStart + ",}", kError + "1: unexpected '}')"},
        {kStart + "\n", kError + "2: unexpected end of file)"},
        {kStart + R"(,"kid":"a)", kError + "1: unexpected end of file)"},
        {kStart + ",\n\"kid\":\"a\tb\"}", kError + "2: control character in a string)"},
        {kStart + R"(,"kid":"\x41"})", kError + "1: bad escape in a string)"},
        {kStart + R"(,"kid":"\u00G1"})", kError + "1: bad \\u escape in a string)"},
        {kStart + R"(,"kid":"\ud83d"})", kError + "1: unpaired surrogate in a string)"},
        {kStart + R"(,"kid":"\ud83d\u0041"})", kError + "1: unpaired surrogate in a string)"},
        {kStart + R"(,"kid":"\ude00"})", kError + "1: unpaired surrogate in a string)"},
        {kStart + R"(,"n":01})", kError + "1: unexpected '1')"},
        {kStart + R"(,"n":1.})", kError + "1: bad number)"},
        {kStart + R"(,"n":-})", kError + "1: bad number)"},
        {kStart + R"(,"n":1e})", kError + "1: bad number)"},
        {kStart + R"(,"n":.5})", kError + "1: unexpected '.')"},
        {kStart + R"(,"b":True})", kError + "1: unexpected 'T')"},
        {kStart + ",'kid':1}", kError + "1: unexpected ''')"},
        {kStart + ",\x01}", kError + "1: unexpected byte 0x01)"},
        {kStart + R"(,"a":)" + std::string(31, '[') + std::string(31, ']') + "}", kFixtureKeyHex},
        {kStart + R"(,"a":)" + std::string(32, '[') + std::string(32, ']') + "}",
         kError + "1: nested more than 32 deep)"},
    };
    for (const auto& c : kCases) EXPECT_EQ(Read(c.contents), c.message) << c.contents;
}

// JSON that is no JWK is left to the other formats, which read none of it.
TEST_F(JwkKeyTest, OtherJsonIsNoKeyFile) {
    const std::string kCases[] = {
        "{}",
        R"({"key":")" + kX + R"("})",
        "[" + JwkOf(kX) + "]",
        R"({"a":"\"kty\""})",
        // Not JSON, and no sign of a JWK in it.
        "{" + kFixtureKeyHex,
    };
    for (const auto& contents : kCases)
        EXPECT_EQ(Read(contents), "No PEM body found in: " + KeyPath()) << contents;
}

TEST(JwkKeyFormat, ClaimsEveryJwkFile) {
    const struct {
        std::string bytes;
        std::string format;
    } kCases[] = {
        {JwkOf(kX), "JWK"},
        {R"({"kty":"RSA","n":"0vx7","e":"AQAB","d":"X4cT"})", "JWK"},
        {R"({"keys":[])", "JWK"},
        {R"({"kty":"OKP",)", "JWK"},
        {"{}", ""},
    };
    for (const auto& c : kCases) EXPECT_EQ(KeyFormatOf(c.bytes), c.format) << c.bytes;
}

}  // namespace
}  // namespace pembake::test
