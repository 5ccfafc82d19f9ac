/*
 * Runs a scripted one-connection SMTP server on a background thread started by the constructor.
 * Run waits for one client and accepts it; Serve then alternates between advancing the script and
 * pumping bytes in 20 ms slices. Perform carries out one ServerAction and returns false when it
 * must wait, which holds the script until Pump has read more into received_ or sent more of the
 * output. Only the server thread writes received_, and Received joins that thread before returning
 * it.
 */
#include "ScriptedSmtpServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kSessionLimit = std::chrono::seconds(20);
constexpr int kPollSliceMs = 20;

bool TimeLeft(Clock::time_point deadline) {
    return Clock::now() < deadline;
}

}  // namespace

ServerAction Say(std::string bytes) {
    return {ServerAction::Kind::Say, std::move(bytes)};
}
ServerAction AwaitLine() {
    return {ServerAction::Kind::AwaitLine, {}};
}
ServerAction AwaitData() {
    return {ServerAction::Kind::AwaitData, {}};
}
ServerAction CloseWrite() {
    return {ServerAction::Kind::CloseWrite, {}};
}
ServerAction Reset() {
    return {ServerAction::Kind::Reset, {}};
}
ServerAction Pause(int milliseconds) {
    return {ServerAction::Kind::Pause, {}, milliseconds};
}
ServerAction ReadSlowly(std::size_t bytesPerSlice) {
    return {ServerAction::Kind::ReadSlowly, {}, 0, bytesPerSlice};
}

ScriptedSmtpServer::ScriptedSmtpServer(std::vector<ServerAction> script)
    : script_(std::move(script)), listener_(4) {
    thread_ = std::thread([this] { Run(); });
}

ScriptedSmtpServer::~ScriptedSmtpServer() {
    if (thread_.joinable()) thread_.join();
}

std::string ScriptedSmtpServer::Received() {
    if (thread_.joinable()) thread_.join();
    return received_;
}

void ScriptedSmtpServer::Run() {
    pollfd p{listener_.fd(), POLLIN, 0};
    // If no client connects within 20000 ms, the thread ends, and Received returns an empty
    // string.
    if (poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kSessionLimit).count())) <= 0) {
        return;
    }
    // The accepted socket is non-blocking, so recv and send in Pump return EAGAIN instead of
    // stalling a slice.
    const int conn = accept4(listener_.fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (conn < 0) return;
    Serve(conn);
}

// Performs one action; false when it has to wait for more bytes to arrive
// or to leave.
bool ScriptedSmtpServer::Perform(const ServerAction& action, Session& s) {
    switch (action.kind) {
        case ServerAction::Kind::Say:
            s.output += action.bytes;
            return true;
        case ServerAction::Kind::AwaitLine:
            return Consume(s, s.consumed, "\r\n");
        case ServerAction::Kind::AwaitData:
            // The marker's CRLF is the one that ended the DATA line when the
            // message is empty.
            return Consume(s, s.consumed >= 2 ? s.consumed - 2 : 0, "\r\n.\r\n");
        case ServerAction::Kind::CloseWrite:
            if (s.sent < s.output.size()) return false;
            shutdown(s.conn, SHUT_WR);
            s.writeShut = true;
            return true;
        case ServerAction::Kind::Reset: {
            // A linger with zero time makes the later close() send RST instead of FIN. Setting
            // reset ends Serve's loop, so that close comes right away.
            const linger abort{1, 0};
            setsockopt(s.conn, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            s.reset = true;
            return true;
        }
        case ServerAction::Kind::Pause:
            if (s.sent < s.output.size()) return false;  // what was said goes out first
            std::this_thread::sleep_for(std::chrono::milliseconds(action.milliseconds));
            return true;
        case ServerAction::Kind::ReadSlowly:
            s.readLimit = action.count;
            return true;
    }
    return true;
}

bool ScriptedSmtpServer::Consume(Session& s, std::size_t from, std::string_view terminator) {
    // Searching from an offset keeps an awaited line from matching bytes an earlier step already
    // consumed. consumed then points just past the terminator.
    const std::size_t end = received_.find(terminator, from);
    if (end == std::string::npos) return false;
    s.consumed = end + terminator.size();
    return true;
}

// Moves bytes in both directions for one short slice.
void ScriptedSmtpServer::Pump(Session& s) {
    pollfd p{s.conn, POLLIN, 0};
    if (s.sent < s.output.size() && !s.writeShut) p.events |= POLLOUT;
    if (s.readLimit > 0) {
        // A slow reader: the client's bytes wait in the socket meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollSliceMs));
    } else if (poll(&p, 1, kPollSliceMs) <= 0) {
        return;
    }
    // After the sleep, a zero-timeout poll checks readiness without waiting again.
    if (s.readLimit > 0 && poll(&p, 1, 0) <= 0) return;
    // POLLHUP and POLLERR also lead to a recv, and its 0 or error return is what sets peerClosed.
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
        char buf[65536];
        const std::size_t want =
            s.readLimit > 0 && s.readLimit < sizeof buf ? s.readLimit : sizeof buf;
        const ssize_t n = recv(s.conn, buf, want, 0);
        if (n > 0) received_.append(buf, static_cast<std::size_t>(n));
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) s.peerClosed = true;
    }
    if ((p.revents & POLLOUT) && s.sent < s.output.size()) {
        const ssize_t n =
            send(s.conn, s.output.data() + s.sent, s.output.size() - s.sent, MSG_NOSIGNAL);
        if (n > 0) s.sent += static_cast<std::size_t>(n);
        // Counting all output as sent lets CloseWrite and Pause, which wait for it, go ahead.
        if (n < 0 && errno != EAGAIN && errno != EINTR) s.sent = s.output.size();  // gone
    }
}

// Runs the script as far as the received bytes allow, then pumps; ends when
// the client has closed, after a reset, or at the session limit.
void ScriptedSmtpServer::Serve(int conn) {
    const auto deadline = Clock::now() + kSessionLimit;
    Session s;
    s.conn = conn;
    while (TimeLeft(deadline) && !s.reset) {
        while (s.step < script_.size() && !s.reset && Perform(script_[s.step], s)) ++s.step;
        if (s.reset || s.peerClosed) break;
        Pump(s);
    }
    close(conn);
}
