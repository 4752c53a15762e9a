#include "net/http/HttpExceptions.h"
#include "net/http/TNetHTTP.h"
#include "net/socket/SocketApi.h"
#include "tests/support/FakeHttpServer.h"

#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace cvt {
namespace {

using test::FakeHttpServer;

const std::string kEmpty200 = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
const std::string kUserAgent = "Mozilla/4.0 (compatible;MSIE 6.0; Windows98;Maxthon) ";

// Sends every connect to one port on 127.0.0.1 and every host lookup to 127.0.0.1, so that
// addresses with any host name and port reach the fake server. Counts the send calls.
class LoopbackSocketApi : public SocketApi {
public:
    explicit LoopbackSocketApi(std::uint16_t port) : m_port(port) {}

    int connect(int fd, const sockaddr* address, socklen_t length) override {
        sockaddr_in peer{};
        std::memcpy(&peer, address, std::min<std::size_t>(length, sizeof peer));
        connectedPorts.push_back(ntohs(peer.sin_port));
        peer.sin_port = htons(m_port);
        peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return SocketApi::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
    }
    int getaddrinfo(const char*, const char* service, const addrinfo* hints, addrinfo** result) override {
        return SocketApi::getaddrinfo("127.0.0.1", service, hints, result);
    }
    ssize_t send(int fd, const void* data, size_t length, int flags) override {
        ++sendCalls;
        return SocketApi::send(fd, data, length, flags);
    }

    std::vector<int> connectedPorts;
    int sendCalls = 0;

private:
    std::uint16_t m_port;
};

// A client with the word-list dialog's settings.
class HttpClientTest : public ::testing::Test {
protected:
    HttpClientTest() { client.Request().userAgent = kUserAgent; }
    TNetHTTP client;
};

// The request the word-list dialog's settings send: the user agent's trailing blank is trimmed.
std::string requestFor(const std::string& target, const std::string& host) {
    return "GET " + target + " HTTP/1.1\r\nContent-Type: text/html\r\nHost: " + host +
           "\r\nAccept: text/html, */*\r\nUser-Agent: Mozilla/4.0 (compatible;MSIE 6.0; Windows98;Maxthon)\r\n\r\n";
}

TEST_F(HttpClientTest, RequestBytesOnTheWire) {
    struct Case {
        std::string url;
        std::string target;
        std::string host;
        int port;
    };
    const Case cases[] = {
        {"http://h/dir/page.html?a=1", "/dir/page.html?a=1", "h", 80},
        {"http://h", "/", "h", 80},
        {"http://h:8080/x", "/x", "h:8080", 8080},
        {"http://h:80/x", "/x", "h", 80},
        {"HTTP://h/", "/", "h", 80},
        {"http://h/a b/%41%zz?q=a b", "/a b/%41%zz?q=a b", "h", 80},
        {"http://h/page#part", "/page", "h", 80},
        {"http://h/page?x=1#part?y", "/page?x=1", "h", 80},
        {"http://user:pw@h/", "/", "h", 80},
        // Another scheme with a port of its own goes ahead as plain HTTP.
        {"gopher://h:70/x", "/x", "h:70", 70},
    };
    for (const Case& c : cases) {
        FakeHttpServer server({FakeHttpServer::respondAndClose(kEmpty200)});
        LoopbackSocketApi api(server.port());
        TNetHTTP fresh;
        fresh.Request().userAgent = kUserAgent;
        fresh.SetSocketApi(api);
        EXPECT_EQ(fresh.Get(c.url), "") << c.url;
        ASSERT_EQ(server.requests().size(), 1u) << c.url;
        EXPECT_EQ(server.requests()[0], requestFor(c.target, c.host)) << c.url;
        EXPECT_EQ(api.connectedPorts, std::vector<int>{c.port}) << c.url;
        EXPECT_EQ(api.sendCalls, 1) << c.url;
    }
}

TEST_F(HttpClientTest, BodyModes) {
    struct Case {
        const char* name;
        std::string response;
        std::string body;
        std::optional<bool> keptOpen; // none: the close may or may not have been seen yet
    };
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    // clang-format off
    const Case cases[] = {
        {"length", ok + "Content-Length: 5\r\n\r\nhello", "hello", true},
        {"length-zero", ok + "Content-Length: 0\r\n\r\n", "", true},
        {"chunked", ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", "hello", true},
        {"chunk-extension", ok + "Transfer-Encoding: chunked\r\n\r\n5;x=1\r\nhello\r\n0\r\n\r\n", "hello", true},
        {"to-close", ok + "Server: x\r\n\r\nall\r\nof it", "all\r\nof it", false},
        {"connection-close", ok + "Content-Length: 2\r\nConnection:  Close \r\n\r\nhi", "hi", false},
        {"proxy-connection-close", ok + "Content-Length: 2\r\nProxy-Connection: close\r\n\r\nhi", "hi", false},
        {"no-content", "HTTP/1.1 204 No Content\r\n\r\n", "", true},
        {"continue", "HTTP/1.1 100 Continue\r\nA: b\r\n\r\n" + ok + "Content-Length: 3\r\n\r\nyes", "yes", true},
        // The response's own version does not matter.
        {"http10", "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx", "x", true},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Where the connection is not to be kept, the server closes after its response.
        FakeHttpServer server({c.keptOpen.value_or(false) ? FakeHttpServer::respond(c.response)
                                                          : FakeHttpServer::respondAndClose(c.response)});
        TNetHTTP fresh;
        EXPECT_EQ(fresh.Get(server.url("/")), c.body) << c.name;
        if (c.keptOpen) {
            EXPECT_EQ(fresh.IsConnected(), *c.keptOpen) << c.name;
            EXPECT_EQ(fresh.KeepAlive(), *c.keptOpen) << c.name;
        }
    }
}

TEST_F(HttpClientTest, KeptAliveConnectionIsReusedWithTheNextRequest) {
    FakeHttpServer server({FakeHttpServer::respondEach(
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nfirst", "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecond"})});
    EXPECT_EQ(client.Get(server.url("/a")), "first");
    EXPECT_TRUE(client.IsConnected());
    EXPECT_EQ(client.Get(server.url("/b")), "second");
    EXPECT_EQ(server.connectionCount(), 1);
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_TRUE(server.requests()[1].starts_with("GET /b HTTP/1.1\r\n"));
}

// Records the limit of every wait.
class WaitRecordingSocketApi : public SocketApi {
public:
    int poll(pollfd* fds, nfds_t count, int timeoutMs) override {
        waits.push_back(timeoutMs);
        return SocketApi::poll(fds, count, timeoutMs);
    }
    std::vector<int> waits;
};

TEST_F(HttpClientTest, ReusingAConnectionLooksForItsCloseWithoutWaiting) {
    FakeHttpServer server({FakeHttpServer::respondEach({kEmpty200, kEmpty200, kEmpty200})});
    // The client closes its socket and its cancel signal through the seam when the fixture ends,
    // so the seam outlives the test.
    static WaitRecordingSocketApi api;
    client.SetSocketApi(api);
    for (int i = 0; i < 3; ++i) {
        client.Get(server.url("/"));
    }
    EXPECT_EQ(server.connectionCount(), 1);
    // Without a read limit, a wait is either unlimited (for the reply) or no wait at all.
    for (const int wait : api.waits) {
        EXPECT_TRUE(wait == -1 || wait == 0) << wait;
    }
}

TEST_F(HttpClientTest, ClosedOrClosingConnectionIsNotReused) {
    const std::string closing = "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nConnection: close\r\n\r\n1";
    const std::string open = "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n2";
    FakeHttpServer server(
        {FakeHttpServer::respond(closing), FakeHttpServer::respondAndClose(open), FakeHttpServer::respond(open)});
    EXPECT_EQ(client.Get(server.url("/")), "1");
    EXPECT_FALSE(client.IsConnected());
    // The server closes this one after its response; the client notices before the next fetch.
    EXPECT_EQ(client.Get(server.url("/")), "2");
    ASSERT_TRUE(server.waitForEndedConnections(2));
    EXPECT_EQ(client.Get(server.url("/")), "2");
    EXPECT_EQ(server.connectionCount(), 3);
}

TEST_F(HttpClientTest, ErrorStatusesRaiseWithStatusLineCodeAndErrorPage) {
    struct Case {
        std::string response;
        std::string message;
        int code;
        std::string errorPage;
    };
    const std::string none = "Content-Length: 0\r\n\r\n";
    // clang-format off
    const Case cases[] = {
        {"HTTP/1.1 302 Found\r\nLocation: http://elsewhere/\r\n" + none, "HTTP/1.1 302 Found", 302, ""},
        {"HTTP/1.1 200 OK\r\nLocation: /x\r\nContent-Length: 2\r\n\r\nok", "HTTP/1.1 200 OK", 200, "ok"},
        {"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nNo page!!", "HTTP/1.1 404 Not Found", 404, "No page!!"},
        {"HTTP/1.1 500 Oops\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nbad\r\n0\r\n\r\n", "HTTP/1.1 500 Oops", 500,
         "bad"},
        {"HTTP/1.1 304 Not Modified\r\n" + none, "HTTP/1.1 304 Not Modified", 304, ""},
        {"HTTP/1.1 101 Switching\r\n" + none, "HTTP/1.1 101 Switching", 101, ""},
        {"HTTP/1.1 abc OK\r\n" + none, "HTTP/1.1 abc OK", -1, ""},
        // A code too large for any number is no code, not 200 after wrapping around.
        {"HTTP/1.1 18446744073709551816 OK\r\nContent-Length: 5\r\n\r\nhello", "HTTP/1.1 18446744073709551816 OK",
         -1, "hello"},
        {"garbage\r\n" + none, "garbage", -1, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        FakeHttpServer server({FakeHttpServer::respond(c.response)});
        TNetHTTP fresh;
        try {
            fresh.Get(server.url("/"));
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const ENetHTTPProtocolException& error) {
            EXPECT_EQ(error.what(), c.message);
            EXPECT_EQ(error.replyCode(), c.code) << c.message;
            EXPECT_EQ(error.errorMessage(), c.errorPage) << c.message;
        }
        EXPECT_EQ(server.requests().size(), 1u) << "a redirect is never followed";
    }
}

TEST_F(HttpClientTest, LineLimitsAndEarlyClosesEndTheFetch) {
    const auto headerLine = [](std::size_t bytesBeforeLf) {
        // "X: " + filler + CR: the CR counts.
        return "HTTP/1.1 200 OK\r\nX: " + std::string(bytesBeforeLf - 4, 'y') + "\r\nContent-Length: 2\r\n\r\nok";
    };
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    const std::string tooLong = "Max line length exceeded.";
    const std::string closed = "Connection Closed Gracefully.";
    struct Case {
        const char* name;
        test::FakeHttpScript script;
        std::string outcome; // the body, or the failure's message
    };
    // clang-format off
    const Case cases[] = {
        {"header line at the limit", FakeHttpServer::respond(headerLine(16384)), "ok"},
        {"header line over the limit", FakeHttpServer::respond(headerLine(16385)), tooLong},
        {"status line over the limit",
         FakeHttpServer::respond("HTTP/1.1 " + std::string(16400, '2') + " OK\r\nContent-Length: 0\r\n\r\n"), tooLong},
        {"chunk size line over the limit", FakeHttpServer::respond(chunked + std::string(16385, '0') + "\r\n"),
         tooLong},
        {"close without a reply", FakeHttpServer::closeWithoutReply(), closed},
        // The header block is cut off by the close: a 2xx then has no connection to read from.
        {"close inside the head", FakeHttpServer::respondAndClose("HTTP/1.1 200 OK\r\nA: b\r\n"),
         "Undefined situation"},
        {"close inside the chunks", FakeHttpServer::respondAndClose(chunked + "5\r\nhello\r\n"), closed},
        // A body cut short of its Content-Length is no body at all.
        {"close inside a counted body",
         FakeHttpServer::respondAndClose("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"),
         "The reply ended after 3 of 10 bytes."},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpServer server({c.script});
        TNetHTTP fresh;
        std::string outcome;
        try {
            outcome = fresh.Get(server.url("/"));
        } catch (const ENetReadLnMaxLineLengthExceeded& error) {
            outcome = error.what();
        } catch (const ENetConnClosedGracefully& error) {
            outcome = error.what();
        } catch (const ENetHTTPMalformedReply& error) {
            outcome = error.what();
        } catch (const ENetException& error) {
            outcome = error.what();
            EXPECT_EQ(outcome, "Undefined situation") << "only this case may fail with the plain network error";
        }
        EXPECT_EQ(outcome, c.outcome);
        // What is left of a response is never read as the next one.
        if (outcome != "ok") {
            EXPECT_FALSE(fresh.IsConnected());
        }
    }
}

TEST_F(HttpClientTest, RefusalsBeforeAnyConnectionAndHostlessAddress) {
    FakeHttpServer server({});
    const std::string port = std::to_string(server.port());
    const std::pair<std::string, std::string> cases[] = {
        {"ftp://127.0.0.1/", ""},
        {"http://127.0.0.1:8o/", "'8o' is not a valid integer value"},
        {"http://127.0.0.1:70000/", "'70000' is not a valid port number"},
        {"http://127.0.0.1:18446744073709551696/", "'18446744073709551696' is not a valid port number"},
        {"http://127.0.0.1:" + port + "/a\r\nX-Injected: 1", "The address holds a line break or a NUL byte."},
        {"http://", "Socket Error # 11001\r\nHost not found."},
    };
    for (const auto& [url, message] : cases) {
        TNetHTTP fresh;
        try {
            fresh.Get(url);
            ADD_FAILURE() << "no exception for " << url;
        } catch (const ENetUnknownProtocol& error) {
            EXPECT_EQ(error.what(), message);
        } catch (const EConvertError& error) {
            EXPECT_EQ(error.what(), message);
        } catch (const ENetHTTPInvalidURL& error) {
            EXPECT_EQ(error.what(), message);
        } catch (const ENetSocketError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(HttpClientTest, RelativeAddressesUseThePreviousTarget) {
    FakeHttpServer server({FakeHttpServer::respondEach({kEmpty200, kEmpty200, kEmpty200, kEmpty200, kEmpty200})});
    const std::vector<std::pair<std::string, std::string>> steps = {
        {server.url("/dir/sub/a.html"), "/dir/sub/a.html"},
        {"b.html?x=1", "/dir/sub/b.html?x=1"},
        {"../c.html", "/dir/c.html"},
        {"/top/", "/top/"},
        {"..", "/"},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        client.Get(steps[i].first);
        ASSERT_EQ(server.requests().size(), i + 1);
        EXPECT_TRUE(server.requests()[i].starts_with("GET " + steps[i].second + " HTTP/1.1\r\n"))
            << steps[i].first << " sent " << server.requests()[i];
    }
    EXPECT_EQ(server.connectionCount(), 1);
}

TEST_F(HttpClientTest, CookiesSetAreSentBack) {
    FakeHttpServer server({FakeHttpServer::respondEach({
        "HTTP/1.1 100 Continue\r\nSet-Cookie: early=1; path=/\r\n\r\n"
        "HTTP/1.1 200 OK\r\nSet-Cookie: sid=abc; path=/\r\nSet-Cookie: here=1\r\n"
        "Set-Cookie: gone=1; path=/; max-age=0\r\nSet-Cookie: alien=1; domain=.example.com\r\n"
        "Content-Length: 0\r\n\r\n",
        "HTTP/1.1 404 Not Found\r\nSet-Cookie: fromError=2; path=/\r\nContent-Length: 0\r\n\r\n",
        kEmpty200,
        kEmpty200,
    })});
    client.Get(server.url("/docs/index.html"));
    EXPECT_THROW(client.Get(server.url("/docs/sub/page.html")), ENetHTTPProtocolException);
    client.Get(server.url("/other/"));
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].find("Cookie:"), std::string::npos);
    // A cookie without a path goes back below the directory it came from, and only there.
    EXPECT_NE(requests[1].find("\r\nCookie: here=1; early=1; sid=abc\r\n"), std::string::npos) << requests[1];
    EXPECT_NE(requests[2].find("\r\nCookie: early=1; sid=abc; fromError=2\r\n"), std::string::npos) << requests[2];
    ASSERT_NE(client.CookieManager(), nullptr);
}

TEST_F(HttpClientTest, NoCookiesWhenNotAllowed) {
    FakeHttpServer server({FakeHttpServer::respondEach(
        {"HTTP/1.1 200 OK\r\nSet-Cookie: sid=abc\r\nContent-Length: 0\r\n\r\n", kEmpty200})});
    client.SetAllowCookies(false);
    client.Get(server.url("/"));
    client.Get(server.url("/"));
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1].find("Cookie:"), std::string::npos);
}

TEST_F(HttpClientTest, BasicAuthorizationAfterA401) {
    FakeHttpServer server({FakeHttpServer::respondEach({
        "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\nContent-Length: 0\r\n\r\n",
        kEmpty200,
        kEmpty200,
    })});
    const std::string base = "127.0.0.1:" + std::to_string(server.port());
    EXPECT_THROW(client.Get("http://" + base + "/"), ENetHTTPProtocolException);
    client.Get("http://" + base + "/");
    client.Get("http://Aladdin:open sesame@" + base + "/");
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].find("Authorization"), std::string::npos);
    EXPECT_NE(requests[1].find("\r\nAuthorization: Basic Og==\r\n"), std::string::npos) << requests[1];
    EXPECT_NE(requests[2].find("\r\nAuthorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"), std::string::npos)
        << requests[2];
}

TEST_F(HttpClientTest, OversizedBodyFailsWithoutReadingIt) {
    // The second length wrapped around to 5 when its digits were multiplied up unchecked.
    for (const std::string& length :
         {std::to_string(TNetHTTP::kMaxBodyBytes + 1), std::string("18446744073709551621")}) {
        SCOPED_TRACE(length);
        FakeHttpServer server(
            {FakeHttpServer::respond("HTTP/1.1 200 OK\r\nContent-Length: " + length + "\r\n\r\nhello")});
        TNetHTTP fresh;
        EXPECT_THROW(fresh.Get(server.url("/")), ENetHTTPResponseTooLarge);
        EXPECT_FALSE(fresh.IsConnected());
    }
}

TEST_F(HttpClientTest, CancelEndsABlockedFetchAndLeavesTheClientUsable) {
    // The Cancel button may be pressed during the fetch, or before the worker thread has begun it.
    for (const bool beforeTheFetch : {false, true}) {
        SCOPED_TRACE(beforeTheFetch ? "before" : "during");
        FakeHttpServer silent({FakeHttpServer::silent()});
        std::thread canceller([&] {
            if (!beforeTheFetch && silent.waitForRequests(1)) {
                client.Cancel();
            }
        });
        if (beforeTheFetch) {
            client.Cancel();
        }
        EXPECT_THROW(client.Get(silent.url("/")), ENetOperationCancelled);
        canceller.join();
        EXPECT_FALSE(client.IsConnected());

        FakeHttpServer working({FakeHttpServer::respond("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")});
        EXPECT_EQ(client.Get(working.url("/")), "ok");
    }
}

} // namespace
} // namespace cvt
