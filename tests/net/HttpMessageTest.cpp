#include "net/http/HttpExceptions.h"
#include "net/http/HttpMessageReader.h"
#include "net/http/TNetHTTPRequest.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvt {
namespace {

TEST(HttpStatusLine, CodeIsTheSecondWordReadAsDecimal) {
    const std::pair<const char*, int> cases[] = {
        {"HTTP/1.1 200 OK", 200},
        {"HTTP/1.0 404 Not Found", 404},
        {"HTTP/1.1   302   Found", 302},
        {"HTTP/1.1 204", 204},
        {"HTTP/1.1 abc OK", -1},
        {"HTTP/1.1", -1},
        {"", -1},
        {"HTTP/1.1 20x OK", -1},
        {"HTTP/1.1 99999999999 X", -1},
        {"garbage 100 Continue", 100},
    };
    for (const auto& [line, code] : cases) {
        EXPECT_EQ(TNetHTTPResponse::parseStatusCode(line), code) << line;
    }
}

TEST(HttpHeaderList, ValuesIgnoreCaseJoinContinuationsAndTrim) {
    TNetHeaderList headers;
    for (const char* line : {"Content-Type:  text/html ", "X-Long: first", " second", "\tthird", "no colon here",
                             "Set-Cookie: a=1", "set-cookie: b=2", "Empty:"}) {
        headers.add(line);
    }
    EXPECT_EQ(headers.value("content-type"), "text/html");
    EXPECT_EQ(headers.value("X-LONG"), "first second third");
    EXPECT_EQ(headers.values("Set-Cookie"), (std::vector<std::string>{"a=1", "b=2"}));
    EXPECT_TRUE(headers.has("Empty"));
    EXPECT_FALSE(headers.has("Missing"));
    EXPECT_FALSE(headers.has("no colon here"));
    EXPECT_EQ(headers.value("Missing"), "");
}

TEST(HttpHeaderList, ContentLengthReading) {
    constexpr std::int64_t kNone = -1;
    constexpr std::int64_t kRefused = -2;
    const std::pair<std::vector<const char*>, std::int64_t> cases[] = {
        {{"Content-Length: 5"}, 5},
        {{"Content-Length:  12 "}, 12},
        {{"Content-Length: 0"}, 0},
        {{"Content-Length: abc"}, kNone},
        {{"Content-Length: +5"}, kNone},
        {{}, kNone},
        {{"Content-Length: 99999999999999999999"}, TNetHTTPResponse::kMaxContentLength},
        {{"Content-Length: 18446744073709551621"}, TNetHTTPResponse::kMaxContentLength},
        {{"Content-Length: 5", "content-length: 5"}, 5},
        {{"Content-Length: 5, 5"}, 5},
        // Negative or disagreeing lengths leave no way to tell where the body ends.
        {{"Content-Length: -7"}, kRefused},
        {{"Content-Length: -99999999999999999999"}, kRefused},
        {{"Content-Length: 5", "Content-Length: 6"}, kRefused},
        {{"Content-Length: 5, 6"}, kRefused},
        {{"Content-Length: 5", "Content-Length: x"}, kRefused},
    };
    for (const auto& [lines, length] : cases) {
        TNetHTTPResponse response;
        for (const char* line : lines) {
            response.rawHeaders.add(line);
        }
        const std::string what = lines.empty() ? "none" : lines.back();
        if (length == kRefused) {
            EXPECT_THROW((void)response.contentLength(), ENetHTTPMalformedReply) << what;
        } else {
            EXPECT_EQ(response.contentLength().value_or(kNone), length) << what;
        }
    }
}

TEST(HttpHeaderList, FoldsLongLinesAtBlanksTabsAndCommas) {
    const std::string longValue(100, 'v');
    struct Case {
        std::string line;
        std::vector<std::string> folded;
    };
    const Case cases[] = {
        {"Short: value   ", {"Short: value"}},
        {"Cookie: " + std::string(60, 'a') + "; " + std::string(30, 'b'),
         {"Cookie: " + std::string(60, 'a') + ";", " " + std::string(30, 'b')}},
        {"Accept: " + std::string(65, 'a') + "," + std::string(30, 'b'),
         {"Accept: " + std::string(65, 'a') + ",", " " + std::string(30, 'b')}},
        // The blank after the name is a place to fold; then the first place after the width.
        {"X: " + longValue + " tail", {"X:", " " + longValue, " tail"}},
        // No place at all after the name: the line stays long.
        {"X:" + longValue, {"X:" + longValue}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TNetHeaderList::fold(c.line), c.folded) << c.line;
    }
    // Every folded piece is within the width when there are enough places to fold.
    std::string words = "Words:";
    for (int i = 0; i < 100; ++i) {
        words += " w" + std::to_string(i);
    }
    const std::vector<std::string> pieces = TNetHeaderList::fold(words);
    ASSERT_GT(pieces.size(), 1u);
    std::string joined;
    for (const std::string& piece : pieces) {
        EXPECT_LE(piece.size(), 78u);
        joined += piece;
    }
    EXPECT_EQ(joined, words);
}

// The plain request is checked on the wire by the client's tests; here every optional header.
TEST(HttpRequest, OptionalHeadersTakeTheirFixedPlaces) {
    TNetHTTPRequest request;
    request.userAgent = "Mozilla/4.0 (compatible;MSIE 6.0; Windows98;Maxthon) ";
    request.host = "h";
    request.connection = "keep-alive";
    request.contentLength = 0;
    request.referer = "r";
    request.basicAuthentication = true;
    request.username = "Aladdin";
    request.password = "open sesame";
    request.contentRangeStart = 10;
    EXPECT_EQ(request.wireBytes("/", "1.0", "a=1"),
              "GET / HTTP/1.0\r\n"
              "Connection: keep-alive\r\n"
              "Content-Type: text/html\r\n"
              "Content-Length: 0\r\n"
              "Host: h\r\n"
              "Accept: text/html, */*\r\n"
              "Referer: r\r\n"
              "User-Agent: Mozilla/4.0 (compatible;MSIE 6.0; Windows98;Maxthon)\r\n"
              "Range: bytes=10-\r\n"
              "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"
              "Cookie: a=1\r\n"
              "\r\n");
}

TEST(HttpChunkSize, HexUpToAnExtensionOrABlankElseRefused) {
    constexpr std::uint64_t kLimit = 1000;
    constexpr std::uint64_t kRefused = 99999;
    const std::pair<const char*, std::uint64_t> cases[] = {
        {"5", 5},
        {"1a", 26},
        {"1A ", 26},
        {"ff ignored", 255},
        {"5;x=1", 5},
        {"5 ;x=1", 5},
        {"0;end", 0},
        {"3e9", kLimit + 1},
        {"", kRefused},
        {"-5", kRefused},
        {"0x5", kRefused},
        {"5x", kRefused},
        {";x=1", kRefused},
        {" 5", kRefused},
        {"ffffffffffffffffffffffff", kLimit + 1},
    };
    for (const auto& [line, size] : cases) {
        EXPECT_EQ(HttpMessageReader::parseChunkSize(line, kLimit).value_or(kRefused), size) << line;
    }
}

TEST(HttpBody, HeadersChooseTheBodyMode) {
    struct Case {
        const char* name;
        std::string head;
        std::string rest;
        std::string outcome; // the body, or the failure's message
    };
    const std::string chunked = "Transfer-Encoding: chunked\r\n\r\n";
    const std::string brokenSize = "The reply holds a broken chunk size line.";
    // clang-format off
    const Case cases[] = {
        {"length", "Content-Length: 5\r\n\r\n", "hello world", "hello"},
        {"length cut short", "Content-Length: 50\r\n\r\n", "hello", "The reply ended after 5 of 50 bytes."},
        {"length zero", "Content-Length: 0\r\n\r\n", "hello", ""},
        {"length negative", "Content-Length: -3\r\n\r\n", "hello", "The reply gives a negative Content-Length (-3)."},
        {"lengths disagree", "Content-Length: 3\r\nContent-Length: 5\r\n\r\n", "hello",
         "The reply gives Content-Length values that disagree."},
        {"to close", "X: y\r\n\r\n", "all of it\r\n\r\n", "all of it\r\n\r\n"},
        {"chunked", chunked, "5\r\nhello\r\n0\r\n\r\n", "hello"},
        {"chunked after another coding", "Transfer-Encoding: gzip, chunked\r\n\r\n",
         "3 ext\r\nabc\r\nA\r\n0123456789\r\n0\r\n\r\n", "abc0123456789"},
        {"chunk extensions", chunked, "5;x=1\r\nhello\r\n0;last\r\n\r\n", "hello"},
        {"trailer lines", chunked, "5\r\nhello\r\n0\r\nDigest: x\r\nMore: y\r\n\r\n", "hello"},
        {"Chunked in any case", "Transfer-Encoding: Chunked\r\n\r\n", "5\r\nhello\r\n0\r\n\r\n", "hello"},
        {"chunked beats a length", "Content-Length: 3\r\n" + chunked, "5\r\nhello\r\n0\r\n\r\n", "hello"},
        {"chunked beats a broken length", "Content-Length: -3\r\n" + chunked, "2\r\nhi\r\n0\r\n\r\n", "hi"},
        {"chunked not last reads to the close", "Transfer-Encoding: chunked, gzip\r\n\r\n", "2\r\nhi",
         "2\r\nhi"},
        {"chunk size not hex", chunked, "5x\r\nhello\r\n0\r\n\r\n", brokenSize},
        {"chunk size missing", chunked, "\r\nhello\r\n0\r\n\r\n", brokenSize},
        {"last chunk unterminated at the close", chunked, "5\r\nhello\r\n0", brokenSize},
        {"chunk longer than its size", chunked, "3\r\nhello\r\n0\r\n\r\n",
         "The reply holds a chunk longer than its size."},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TNetHTTPResponse response;
        HttpBufferSource headSource(c.head);
        std::size_t used = 0;
        HttpMessageReader(headSource).readHeaderBlock(response.rawHeaders, used, 1 << 20);
        HttpBufferSource source(c.rest);
        std::string outcome;
        try {
            HttpMessageReader(source).readBody(response, outcome, 1 << 20);
        } catch (const ENetHTTPMalformedReply& error) {
            outcome = error.what();
        }
        EXPECT_EQ(outcome, c.outcome);
    }
}

TEST(HttpBody, ChunkedCutShortRaisesClosedGracefully) {
    for (const char* rest : {"5\r\nhel", "5\r\nhello\r\n", "5\r\nhello\r\n0\r\n"}) {
        TNetHTTPResponse response;
        response.rawHeaders.add("Transfer-Encoding: chunked");
        HttpBufferSource source(rest);
        std::string body;
        EXPECT_THROW(HttpMessageReader(source).readBody(response, body, 1 << 20), ENetConnClosedGracefully) << rest;
    }
}

TEST(HttpBody, OverTheLimitFailsInEveryMode) {
    constexpr std::size_t kLimit = 10;
    const std::pair<const char*, std::string> cases[] = {
        {"Content-Length: 11", std::string(11, 'x')},
        {"Content-Length: 99999999999999999", std::string(11, 'x')},
        {"Transfer-Encoding: chunked", "6\r\nabcdef\r\n6\r\nabcdef\r\n0\r\n\r\n"},
        {"Transfer-Encoding: chunked", "ffffffffffffffffffffff\r\n"},
        {"X: to close", std::string(11, 'x')},
    };
    for (const auto& [header, rest] : cases) {
        TNetHTTPResponse response;
        response.rawHeaders.add(header);
        HttpBufferSource source(rest);
        std::string body;
        EXPECT_THROW(HttpMessageReader(source).readBody(response, body, kLimit), ENetHTTPResponseTooLarge) << header;
        EXPECT_LE(body.size(), kLimit);
    }
}

TEST(HttpHead, ContinueThenFinalAndLimits) {
    HttpBufferSource source("HTTP/1.1 100 Continue\r\nA: 1\r\n\r\nHTTP/1.1 200 OK\r\nB: 2\r\n\r\nbody");
    TNetHTTPResponse response;
    int blocks = 0;
    HttpMessageReader(source).readHead(response, 1 << 20, [&](const TNetHTTPResponse&) { ++blocks; });
    EXPECT_EQ(blocks, 2);
    EXPECT_EQ(response.responseCode(), 200);
    EXPECT_EQ(response.responseText, "HTTP/1.1 200 OK");
    EXPECT_FALSE(response.rawHeaders.has("A"));
    EXPECT_EQ(response.rawHeaders.value("B"), "2");

    // Endless header lines end in a clear failure once the head passes its limit.
    std::string endless = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 1000; ++i) {
        endless += "X: yyyyyyyy\r\n";
    }
    HttpBufferSource endlessSource(endless);
    EXPECT_THROW(HttpMessageReader(endlessSource).readHead(response, 4096, [](const TNetHTTPResponse&) {}),
                 ENetHTTPResponseTooLarge);

    // A close inside the header block ends the block.
    HttpBufferSource cut("HTTP/1.1 200 OK\r\nA: 1\r\n");
    HttpMessageReader(cut).readHead(response, 1 << 20, [](const TNetHTTPResponse&) {});
    EXPECT_EQ(response.rawHeaders.value("A"), "1");
}

} // namespace
} // namespace cvt
