// A one-connection server on 127.0.0.1 that follows a script of sends and
// awaited lines, for transcript tests of an SMTP client. It records every
// byte the client sends, also after the script has ended.
#pragma once

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "MailTestSupport.h"

struct ServerAction {
    enum class Kind { Say, AwaitLine, AwaitData, CloseWrite, Reset, Pause, ReadSlowly };
    Kind kind;
    std::string bytes;      // Say
    int milliseconds = 0;   // Pause
    std::size_t count = 0;  // ReadSlowly
};

ServerAction Say(std::string bytes);
ServerAction AwaitLine();   // one command line, CRLF-ended
ServerAction AwaitData();   // the message up to and including "\r\n.\r\n"
ServerAction CloseWrite();  // FIN once all output is out; the client's bytes are still read
ServerAction Reset();       // RST, and the session ends
// Neither reads nor writes for a while, once all output is out.
ServerAction Pause(int milliseconds);
// From here on reads at most bytesPerSlice bytes every 20 ms.
ServerAction ReadSlowly(std::size_t bytesPerSlice);

class ScriptedSmtpServer {
public:
    explicit ScriptedSmtpServer(std::vector<ServerAction> script);
    ~ScriptedSmtpServer();
    ScriptedSmtpServer(const ScriptedSmtpServer&) = delete;
    ScriptedSmtpServer& operator=(const ScriptedSmtpServer&) = delete;

    unsigned port() const { return listener_.port(); }

    // Waits for the session to end (the client closed, a reset, or 20 s) and
    // returns every byte received.
    std::string Received();

private:
    struct Session {
        int conn = -1;
        std::size_t step = 0;
        std::size_t consumed = 0;  // of the received bytes, by awaited lines
        std::string output;
        std::size_t sent = 0;  // of output
        bool peerClosed = false;
        bool writeShut = false;
        bool reset = false;
        std::size_t readLimit = 0;  // bytes per slice; 0: as many as there are
    };

    void Run();
    void Serve(int conn);
    bool Perform(const ServerAction& action, Session& s);
    bool Consume(Session& s, std::size_t from, std::string_view terminator);
    void Pump(Session& s);

    std::vector<ServerAction> script_;
    LoopbackPort listener_;
    std::string received_;
    std::thread thread_;
};
