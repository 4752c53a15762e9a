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
    const std::pair<const char*, std::int64_t> cases[] = {
        {"Content-Length: 5", 5},
        {"Content-Length:  12 ", 12},
        {"Content-Length: 0", 0},
        {"Content-Length: abc", -1},
        {"Content-Length: 99999999999999999999", TNetHTTPResponse::kMaxContentLength},
        {"Content-Length: 18446744073709551621", TNetHTTPResponse::kMaxContentLength},
        {"Content-Length: -99999999999999999999", -1},
        {"Content-Length: +5", -1},
        {"Content-Length: -7", -7},
    };
    for (const auto& [line, length] : cases) {
        TNetHTTPResponse response;
        response.rawHeaders.add(line);
        EXPECT_EQ(response.contentLength(), length) << line;
        EXPECT_EQ(response.hasContentLength(), length != -1) << line;
    }
    EXPECT_FALSE(TNetHTTPResponse().hasContentLength());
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

TEST(HttpChunkSize, HexBeforeTheFirstBlankElseZero) {
    constexpr std::uint64_t kLimit = 1000;
    const std::pair<const char*, std::uint64_t> cases[] = {
        {"5", 5}, {"1a", 26}, {"1A ", 26}, {"ff ignored", 255}, {"5;x=1", 0},
        {"", 0},  {"-5", 0},  {"0x5", 0},  {"3e9", kLimit + 1}, {"ffffffffffffffffffffffff", kLimit + 1},
    };
    for (const auto& [line, size] : cases) {
        EXPECT_EQ(HttpMessageReader::parseChunkSize(line, kLimit), size) << line;
    }
}

TEST(HttpBody, HeadersChooseTheBodyMode) {
    struct Case {
        const char* name;
        std::string head;
        std::string rest;
        std::string body;
    };
    const std::string chunked = "Transfer-Encoding: chunked\r\n\r\n";
    // clang-format off
    const Case cases[] = {
        {"length", "Content-Length: 5\r\n\r\n", "hello world", "hello"},
        {"length cut short", "Content-Length: 50\r\n\r\n", "hello", ""},
        {"length zero", "Content-Length: 0\r\n\r\n", "hello", ""},
        {"length negative", "Content-Length: -3\r\n\r\n", "hello", ""},
        {"to close", "X: y\r\n\r\n", "all of it\r\n\r\n", "all of it\r\n\r\n"},
        {"chunked", chunked, "5\r\nhello\r\n0\r\n\r\n", "hello"},
        {"chunked after another coding", "Transfer-Encoding: gzip, chunked\r\n\r\n",
         "3 ext\r\nabc\r\nA\r\n0123456789\r\n0\r\n\r\n", "abc0123456789"},
        {"chunk extension reads as zero", chunked, "5;x=1\r\nhello\r\n0\r\n\r\n", ""},
        // Chunked only counts when written in lower case.
        {"Chunked", "Transfer-Encoding: Chunked\r\n\r\n", "5\r\nhello\r\n0\r\n\r\n", "5\r\nhello\r\n0\r\n\r\n"},
        // A Content-Length of 1 or more wins over chunked.
        {"length beats chunked", "Content-Length: 3\r\n" + chunked, "5\r\nhello\r\n0\r\n\r\n", "5\r\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TNetHTTPResponse response;
        HttpBufferSource headSource(c.head);
        std::size_t used = 0;
        HttpMessageReader(headSource).readHeaderBlock(response.rawHeaders, used, 1 << 20);
        HttpBufferSource source(c.rest);
        std::string body;
        HttpMessageReader(source).readBody(response, body, 1 << 20);
        EXPECT_EQ(body, c.body);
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
