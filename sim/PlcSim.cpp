/*
 * Runs the simulated PLC: Impl owns the configuration, guarded memory, fault plan, archive library
 * and an asio I/O thread that either listens for clients or dials out and redials. Each TCP client
 * becomes a Session with its own blocking thread, and a packet link is a PacketSession fed by its
 * caller. Both pass every line through QrspResponder, draw the frame's faults from FaultPlan::Next
 * and shape the reply with ShapeReply. The protocol reaches memory through the MemoryPort methods,
 * which run hooks and notify the library. Start validates and prepares everything before launching
 * the I/O thread; Stop posts Shutdown to it, joins and saves the state file.
 */
#include "sim/PlcSim.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "sim/ArchiveLibrary.h"
#include "sim/Asio.h"
#include "sim/DemoPreset.h"
#include "sim/Faults.h"
#include "sim/PlcMemory.h"
#include "sim/QrspResponder.h"
#include "sim/Scrambler.h"
#include "sim/StateFile.h"
#include "sim/StatePresets.h"

namespace plcsim {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// Wait before dialing again after a failed resolve or connect, or after a dialed session ends.
constexpr auto kRedialPause = std::chrono::milliseconds(100);
constexpr auto kPartGap = std::chrono::milliseconds(5);  // between the parts of a split reply or banner
// Longer lines keep their first 4096 characters; the rest is dropped until the next CR or LF.
constexpr std::size_t kMaxLine = 4096;                   // a page write frame is about 530 characters

// Bytes outside the protocol's alphabet whichever way scrambling turns them: scrambling keeps
// bytes of 0x80 and up above 0x80 and leaves control characters alone. The CR keeps the key
// positions of both sides in step.
const std::string kGarbage = "\xFF\xFE\x80\x9B\x07\x1B\r";
// Ends with CR so a line-reading client sees the banner as a line of its own.
const std::string kBanner = ">QUILLON-PLCSIM\r";

// One piece of what goes out for a request: bytes after a delay, or the end of the connection.
struct Output {
    std::string bytes;  // over TCP: scrambled when queued
    // In a socket session each piece waits this long before it is sent; in a packet session the
    // delays add up into due times.
    std::chrono::milliseconds delay{0};
    // A close piece carries no bytes; its delay still applies before the connection ends.
    bool close = false;
};

// The reply with whatever faults hit its frame, as the pieces that go out; returns the text
// that goes out. "close" and "unplug" end the connection instead of replying.
std::string ShapeReply(const SimConfig& config, const Reply& reply, const FaultSet& f, std::vector<Output>& parts) {
    // Faults take precedence in order: close or unplug, then silence, which leaves parts empty,
    // then garbage, which replaces the whole reply. The delay applies only to the first piece that
    // goes out.
    const std::chrono::milliseconds delay(f.delayMs);
    if (f.close || f.unplug) {
        parts.push_back({"", delay, true});
        return {};
    }
    if (f.silence) return {};

    std::string text;
    if (f.garbage) {
        text = kGarbage;
    } else {
        Reply r = reply;
        // The error reply keeps the request's first byte, takes the second if there is one or else
        // 0, and appends the scripted sub-code; reply.bytes must not be empty.
        if (f.error)
            r = {'?', {reply.bytes[0], reply.bytes.size() > 1 ? reply.bytes[1] : std::uint8_t(0), *f.error}};
        // Only '-' and '?' replies get a wrong index, and a second byte of 0 wraps to 255.
        if (f.index && r.bytes.size() > 1 && (r.start == '-' || r.start == '?')) --r.bytes[1];
        ReplyStyle style;
        style.lower = f.lower;
        style.badChecksum = f.checksum;
        style.prefixStation = f.prefix ? config.station : -1;
        // The extra '*' reply goes first and carries only the first byte; it has no station prefix
        // and a correct checksum, and only lower case carries over.
        if (f.star) text = RenderReply({'*', {reply.bytes[0]}}, {.lower = f.lower});
        text += RenderReply(r, style);
    }

    std::chrono::milliseconds wait = delay;
    if (f.banner) {
        parts.push_back({kBanner, wait});
        // Once the banner has taken the fault delay, the pieces after it wait only kPartGap.
        wait = kPartGap;
    }
    if (f.split && text.size() > 1) {
        // Splits the rendered reply, not the banner: 7 characters go out as 3, then 4 after 5 ms.
        const std::size_t half = text.size() / 2;
        parts.push_back({text.substr(0, half), wait});
        parts.push_back({text.substr(half), kPartGap});
    } else {
        parts.push_back({text, wait});
    }
    // The observer sees this unscrambled text, banner included, and an empty string for close,
    // unplug or silence.
    return (f.banner ? kBanner : std::string()) + text;
}

}  // namespace

class Session;

// Implements MemoryPort for the responders, which call it from session threads and packet callers,
// so every access takes memoryMutex. The library exists only when the device has the memory its
// layout needs.
struct PlcSim::Impl : MemoryPort {
    explicit Impl(SimConfig c)
        : config(std::move(c)),
          memory(MemoryMap(config.deviceType, config.subType, config.flashSelector)),
          key(PasswordKey(config.password)),
          work(asio::make_work_guard(io)),
          acceptor(io),
          resolver(io),
          redialTimer(io),
          clockTimer(io) {
        if (const auto layout = LibraryLayout::For(memory.Map(), config.deviceType)) {
            library.emplace(*layout, memory);
            // Boots from the configured clock start, or else from the host's current time
            // truncated to 32 bits.
            library->Boot(config.clockStart.value_or(std::uint32_t(std::time(nullptr))));
        }
    }

    // MemoryPort, for the protocol on the I/O thread.
    const MemoryMap& Map() const override { return memory.Map(); }
    void Load(std::uint32_t address, std::uint8_t* out, std::size_t count) override {
        std::lock_guard lock(memoryMutex);
        for (auto& h : hooks) {
            // beforeRead hooks run under the lock before the bytes are copied, so they can refresh
            // memory that this read then returns.
            if (h.beforeRead && Overlaps(h, address, count))
                h.beforeRead(StorageAddress(address), count, memory);
        }
        const auto bytes = memory.Read(address, count);
        std::copy(bytes.begin(), bytes.end(), out);
    }
    void Store(std::uint32_t address, const std::uint8_t* bytes, std::size_t count) override {
        std::lock_guard lock(memoryMutex);
        memory.Write(address, bytes, count);
        AfterWrite(address, count);
    }
    void StoreBit(std::uint32_t address, unsigned bit, bool value) override {
        std::lock_guard lock(memoryMutex);
        std::uint8_t b = memory.Read(address, 1)[0];
        // Sets or clears one bit of the byte: 0x05 with bit 1 set becomes 0x07, and with bit 0
        // cleared becomes 0x04.
        b = value ? std::uint8_t(b | 1u << bit) : std::uint8_t(b & ~(1u << bit));
        memory.Write(address, &b, 1);
        AfterWrite(address, 1);
    }

    std::uint32_t StorageAddress(std::uint32_t address) const {
        const auto space = memory.Map().Find(address);
        // Translates an alias address into its storage address so hooks and the library see one
        // address per byte; an address outside every space is passed through unchanged.
        return space ? StorageBase(space->base) + (address - space->base) : address;
    }
    bool Overlaps(const MemoryHook& h, std::uint32_t address, std::size_t count) const {
        // Compares in 64 bits against the hook's inclusive range, and a zero count never overlaps.
        const std::uint64_t from = StorageAddress(address), to = from + count - 1;
        return count > 0 && from <= h.last && to >= h.first;
    }
    void AfterWrite(std::uint32_t address, std::size_t count) {
        for (auto& h : hooks) {
            if (h.afterWrite && Overlaps(h, address, count))
                h.afterWrite(StorageAddress(address), count, memory);
        }
        // The library is told after the hooks, so it sees whatever they changed in the written
        // range.
        if (library) library->AfterWrite(StorageAddress(address), count);
    }

    ArchiveLibrary& Library() {
        // Every archive operation goes through here, so a device without the layout gets this
        // logic_error.
        if (!library) throw std::logic_error("this device has no memory for the archive library");
        return *library;
    }
    // The running clock counts from here (memory lock held).
    void AnchorClock() {
        clockAnchor = std::chrono::steady_clock::now();
        // Setting clockLastSet too keeps the next tick from taking this new time for a jump made
        // elsewhere.
        clockBase = clockLastSet = library ? library->Now() : 0;
    }
    void TickClock();

    void Accept();
    void Dial();
    void Adopt(tcp::socket socket);
    void SessionEnded(std::uint64_t id);
    void Shutdown();

    SimConfig config;
    // Guards memory, hooks, the library and the clock fields, which the I/O thread, session
    // threads and API callers all reach.
    mutable std::mutex memoryMutex;
    PlcMemory memory;
    std::vector<MemoryHook> hooks;
    std::array<std::uint8_t, 4> key;
    FaultPlan faults;
    std::mutex observerMutex;
    FrameObserver observer;
    // Counts every non-empty line handled, answered or not.
    std::atomic<std::uint64_t> frames{0};
    std::atomic<std::uint64_t> connections{0};
    std::atomic<std::uint16_t> port{0};
    bool started = false;
    bool stopped = false;
    // started and stopped are used by the threads calling Start and Stop.
    bool stopping = false;  // I/O thread only

    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> work;
    tcp::acceptor acceptor;
    tcp::resolver resolver;
    asio::steady_timer redialTimer;
    asio::steady_timer clockTimer;
    std::optional<ArchiveLibrary> library;
    std::chrono::steady_clock::time_point clockAnchor;
    std::uint32_t clockBase = 0;
    std::uint32_t clockLastSet = 0;  // the library's clock after the last tick
    // Kept so Shutdown can close a connect still in progress.
    std::shared_ptr<tcp::socket> dialing;
    std::shared_ptr<Session> session;  // the I/O thread's
    // Session ids start at 1, and SessionEnded uses them to tell a stale notice from one for the
    // current session.
    std::uint64_t sessionCount = 0;
    std::thread thread;
};

// One client connection on a thread of its own: a blocking receive, the answer to each complete
// line, a blocking send - the two system calls a frame needs, as on a plain socket. A reply that a
// fault holds back waits on this thread while further input waits in the socket. Close, from any
// thread, wakes every wait; the socket itself is closed only once the thread has ended. The socket
// is taken out of the I/O service, whose poller would otherwise wake up for every frame.
class Session {
public:
    Session(PlcSim::Impl& sim, int fd, std::uint64_t id)
        : sim_(sim), fd_(fd), id_(id), rx_(sim.key), tx_(sim.key), responder_(sim.config.station, sim) {}
    ~Session() {
        // Wakes and joins the thread before closing the descriptor, so the thread never uses a
        // closed or reused descriptor; the destructor thus blocks whichever thread drops the last
        // reference.
        Close();
        if (thread_.joinable()) thread_.join();
        ::close(fd_);
    }

    std::uint64_t Id() const { return id_; }
    // The thread uses this object, which the destructor keeps alive by joining.
    void Start() { thread_ = std::thread([this] { Run(); }); }

    void Close() {
        std::lock_guard lock(mutex_);
        // Idempotent: shutdown and notify happen once, whichever thread calls first.
        if (closed_) return;
        closed_ = true;
        ::shutdown(fd_, SHUT_RDWR);  // wakes a blocked receive or send
        // Wakes a Send waiting out a fault delay.
        wake_.notify_all();
    }

private:
    void Run() {
        while (!closing_) {
            const ssize_t n = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
            if (n < 0 && errno == EINTR) continue;
            // Zero means the peer closed; any error other than an interrupted call ends the
            // session too.
            if (n <= 0) break;
            OnData(std::size_t(n));
        }
        Close();
        // Captures the simulator and the id, not this: the Session may already be destroyed when
        // the I/O thread runs the handler.
        asio::post(sim_.io, [&sim = sim_, id = id_] { sim.SessionEnded(id); });
    }

    void OnData(std::size_t n) {
        // The whole chunk is descrambled in place before splitting, keeping the receive key in
        // step with every byte that arrived.
        rx_.Apply(buffer_.data(), n);
        for (std::size_t i = 0; i < n && !closing_; ++i) {
            const char c = char(buffer_[i]);
            if (c == '\r' || c == '\n') {
                // CR and LF both end a line and empty lines are skipped, so a CR LF pair yields
                // one frame.
                if (!line_.empty()) HandleLine();
                line_.clear();
            } else if (line_.size() < kMaxLine) {
                line_ += c;
            }
        }
    }

    void HandleLine() {
        ++sim_.frames;
        const std::optional<Reply> reply = responder_.Handle(line_);
        std::vector<Output> parts;
        std::string sent;
        // FaultPlan::Next runs only for frames that get a reply, so fault counters count answered
        // frames only.
        if (reply) sent = ShapeReply(sim_.config, *reply, sim_.faults.Next(), parts);
        {
            std::lock_guard lock(sim_.observerMutex);
            if (sim_.observer) {
                try {
                    // Runs before any piece is sent, under observerMutex, with the plain request
                    // and reply text.
                    sim_.observer(line_, sent);
                } catch (...) {
                    // The observer is a bystander: its failure must not stall the connection.
                }
            }
        }
        for (Output& part : parts) {
            // The first piece that fails or closes ends the loop; later pieces are dropped.
            if (!Send(part)) return;
        }
    }

    // False when the connection ends here: a close fault, a failed send, or Close.
    bool Send(Output& part) {
        if (part.delay.count() > 0) {
            std::unique_lock lock(mutex_);
            // wait_for with the predicate returns true when Close ran, so a delay never outlives
            // the connection.
            if (wake_.wait_for(lock, part.delay, [this] { return closed_; })) closing_ = true;
        }
        if (part.close) closing_ = true;
        if (closing_) return false;
        // Scrambles just before sending, so the send key advances only for bytes that actually go
        // out.
        tx_.Apply(reinterpret_cast<std::uint8_t*>(part.bytes.data()), part.bytes.size());
        const char* data = part.bytes.data();
        std::size_t left = part.bytes.size();
        while (left > 0) {
            // Loops over partial sends; MSG_NOSIGNAL turns a vanished peer into an error return
            // instead of a SIGPIPE.
            const ssize_t n = ::send(fd_, data, left, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                closing_ = true;
                return false;
            }
            data += n;
            left -= std::size_t(n);
        }
        return true;
    }

    PlcSim::Impl& sim_;
    const int fd_;
    const std::uint64_t id_;
    std::array<std::uint8_t, 4096> buffer_;
    std::string line_;
    Scrambler rx_, tx_;
    QrspResponder responder_;
    std::thread thread_;
    // Unlike closed_, which Close sets under mutex_ from any thread, closing_ is read and written
    // only by the session thread.
    bool closing_ = false;  // this thread only: no more input is handled
    std::mutex mutex_;
    std::condition_variable wake_;
    bool closed_ = false;
};

// A connection through packets: the same responder and faults as a socket session, with replies
// handed out piece by piece when they are due.
class PacketSession : public PacketLink {
public:
    // Faults and replies are shaped as in Session, but bytes are handed out as rendered, with no
    // scrambler applied.
    explicit PacketSession(PlcSim::Impl& sim) : sim_(sim), responder_(sim.config.station, sim) {}

    void Put(const std::uint8_t* bytes, std::size_t count) override {
        std::lock_guard lock(mutex_);
        // Once gone_ is set, the rest of the input and every later Put are ignored.
        for (std::size_t i = 0; i < count && !gone_; ++i) {
            const char c = char(bytes[i]);
            if (c == '\r' || c == '\n') {
                if (!line_.empty()) HandleLine();
                line_.clear();
            } else if (line_.size() < kMaxLine) {
                line_ += c;
            }
        }
    }

    std::string Take(std::size_t max) override {
        std::lock_guard lock(mutex_);
        const auto now = std::chrono::steady_clock::now();
        while (!pending_.empty() && pending_.front().bytes.empty()) pending_.pop_front();
        // Returns nothing until the front piece is due, even if later pieces are smaller.
        if (pending_.empty() || pending_.front().due > now) return {};
        Piece& front = pending_.front();
        // Hands out at most max bytes and leaves the rest of the piece at the front for the next
        // call.
        std::string out = front.bytes.substr(0, max);
        front.bytes.erase(0, out.size());
        if (front.bytes.empty()) pending_.pop_front();
        return out;
    }

    bool Gone() const override {
        std::lock_guard lock(mutex_);
        return gone_;
    }

private:
    struct Piece {
        std::string bytes;
        std::chrono::steady_clock::time_point due;
    };

    void HandleLine() {
        ++sim_.frames;
        const std::optional<Reply> reply = responder_.Handle(line_);
        std::string sent;
        if (reply) {
            std::vector<Output> parts;
            sent = ShapeReply(sim_.config, *reply, sim_.faults.Next(), parts);
            // Starting from the last due time keeps a new reply behind pieces still queued; with a
            // 200 ms delay and a split, the halves fall due 200 ms and 205 ms from now.
            auto due = std::max(std::chrono::steady_clock::now(), lastDue_);
            for (Output& part : parts) {
                due += part.delay;
                if (part.close) {
                    // The link counts as gone at once, whatever the delay; pieces already queued
                    // can still be taken.
                    gone_ = true;
                    break;
                }
                pending_.push_back({std::move(part.bytes), due});
            }
            lastDue_ = due;
        }
        // Put still holds mutex_ here, so the observer runs under both locks.
        std::lock_guard observerLock(sim_.observerMutex);
        if (!sim_.observer) return;
        try {
            sim_.observer(line_, sent);
        } catch (...) {
            // The observer is a bystander.
        }
    }

    PlcSim::Impl& sim_;
    QrspResponder responder_;
    mutable std::mutex mutex_;
    std::string line_;
    std::deque<Piece> pending_;
    std::chrono::steady_clock::time_point lastDue_{};
    bool gone_ = false;
};

void PlcSim::Impl::Accept() {
    // Runs on the I/O thread and re-arms after each accept, failed or not, while the acceptor
    // stays open.
    acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
        if (stopping) return;
        if (!ec) Adopt(std::move(socket));
        if (acceptor.is_open()) Accept();
    });
}

void PlcSim::Impl::Dial() {
    if (stopping) return;
    auto socket = std::make_shared<tcp::socket>(io);
    dialing = socket;
    // Each failed resolve or connect schedules a fresh Dial after kRedialPause; a cancelled timer
    // does not redial.
    auto retry = [this] {
        redialTimer.expires_after(kRedialPause);
        redialTimer.async_wait([this](auto ec) {
            if (!ec) Dial();
        });
    };
    resolver.async_resolve(
        config.connectHost, std::to_string(config.connectPort),
        [this, socket, retry](boost::system::error_code ec, tcp::resolver::results_type results) {
            // Shutdown cancels these operations, and the stopping check keeps the cancelled
            // handlers from retrying.
            if (stopping) return;
            if (ec) return retry();
            asio::async_connect(*socket, results,
                                [this, socket, retry](boost::system::error_code ec, const tcp::endpoint&) {
                                    if (stopping) return;
                                    if (ec) return retry();
                                    Adopt(std::move(*socket));
                                });
        });
}

void PlcSim::Impl::Adopt(tcp::socket socket) {
    // One client at a time: the newcomer replaces whoever was connected.
    session.reset();
    boost::system::error_code ec;
    socket.set_option(tcp::no_delay(true), ec);
    // Session uses blocking recv and send, so the descriptor leaves non-blocking mode before asio
    // gives it up.
    socket.non_blocking(false, ec);
    const int fd = socket.release(ec);
    // If asio cannot release the descriptor, the socket is dropped and no session starts.
    if (ec) return;
    ++connections;
    session = std::make_shared<Session>(*this, fd, ++sessionCount);
    session->Start();
}

void PlcSim::Impl::SessionEnded(std::uint64_t id) {
    // An old session's notice arriving after a newer client was adopted must not drop the
    // newcomer.
    if (!session || session->Id() != id) return;  // already replaced or shut down
    session.reset();
    // Only in dial-out mode is the connection rebuilt; a listener simply waits for the next
    // client.
    if (!config.connectHost.empty() && !stopping) {
        redialTimer.expires_after(kRedialPause);
        redialTimer.async_wait([this](auto ec) {
            if (!ec) Dial();
        });
    }
}

void PlcSim::Impl::TickClock() {
    // Ticks every 50 ms; it is armed only when a library exists, which the handler relies on.
    clockTimer.expires_after(std::chrono::milliseconds(50));
    clockTimer.async_wait([this](boost::system::error_code ec) {
        if (ec || stopping) return;
        {
            std::lock_guard lock(memoryMutex);
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - clockAnchor).count();
            // Rate scales wall time: base 1000, rate 60 and 2 s elapsed give 1120.
            const double target = double(clockBase) + elapsed * config.clockRate;
            if (library->Now() > clockLastSet) {
                AnchorClock();  // the library's clock jumped on its own (a preset): run on from there
            } else {
                // Clamped to the last 32-bit second so a long run at a high rate cannot wrap.
                library->AdvanceTo(std::uint32_t(std::min(target, 4294967295.0)));
            }
            clockLastSet = library->Now();
        }
        TickClock();
    });
}

void PlcSim::Impl::Shutdown() {
    // Runs on the I/O thread; each pending handler sees stopping and returns.
    stopping = true;
    clockTimer.cancel();
    boost::system::error_code ignored;
    acceptor.close(ignored);
    resolver.cancel();
    redialTimer.cancel();
    // A connect to an unreachable host may take minutes, so the socket is closed to end it now.
    if (dialing) dialing->close(ignored);  // a connect to an unreachable host may take minutes
    session.reset();
    // Without the work guard, io.run returns as soon as the cancelled handlers finish.
    work.reset();
}

SimConfig FamilyConfig(const std::string& family) {
    SimConfig config;
    if (family == "ordinary") {
        config.deviceType = 49;
    } else if (family == "A") {
        // Family 'A' needs flash selector 2 as well as type 65.
        config.deviceType = 65;
        config.flashSelector = 2;
    } else {
        throw std::invalid_argument("unknown device family \"" + family + "\" (ordinary or A)");
    }
    return config;
}

PlcSim::PlcSim(SimConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}

PlcSim::~PlcSim() {
    try {
        Stop();
    } catch (...) {
        // A destructor cannot report a failed save; Stop() called directly does.
    }
}

// Checks the configuration first, then loads state, writes system information, applies a preset,
// opens the network and starts the clock, and launches the I/O thread last. Faults parsed before a
// later check fails stay in the plan.
void PlcSim::Start() {
    Impl& s = *impl_;
    if (s.started) throw std::runtime_error("the simulated PLC has already been started");
    const SimConfig& c = s.config;
    if (c.station < 0 || c.station > 31)
        throw std::runtime_error("station must be 0..31, not " + std::to_string(c.station));
    if (c.password > 0xFFFFF) throw std::runtime_error("password must be 0..1048575 (0xFFFFF)");
    if (c.deviceType < 0 || c.deviceType > 255 || c.subType < 0 || c.subType > 255 || c.flashSelector < 0 ||
        c.flashSelector > 255) {
        throw std::runtime_error("device type, sub-type and flash selector must be 0..255");
    }
    if (c.deviceNumber < 0 || c.deviceNumber > 0xFFFF)
        throw std::runtime_error("device number must be 0..65535");
    for (const std::string& f : c.faults) {
        try {
            s.faults.Add(ParseFault(f));
        } catch (const std::invalid_argument& e) {
            // Configuration errors all leave Start as runtime_error, including bad fault texts.
            throw std::runtime_error(e.what());
        }
    }
    if (!c.preset.empty() &&
        std::find(PresetNames().begin(), PresetNames().end(), c.preset) == PresetNames().end())
        throw std::runtime_error("unknown preset \"" + c.preset + "\"");
    if (c.clockRate < 0) throw std::runtime_error("the clock rate must not be negative");
    // After a loaded state file the library is booted again at its own stored time.
    if (!c.stateFile.empty() && LoadStateFile(c.stateFile, s.memory) && s.library) s.library->Boot(s.library->Now());
    // System information is written after the state file, so the configured identity overrides
    // loaded bytes, and the labels take their defaults.
    StoreSystemInfo(s.memory, {c.deviceType, c.subType, c.flashSelector, c.deviceNumber});
    if (!c.preset.empty()) {
        // Every preset starts from the demo's archives; a library already running (a state file)
        // is left as it is.
        ArchiveLibrary& library = s.Library();
        if (!library.Running()) {
            // Starts kDemoDays days back, rounded down to the hour: a raw start of 7300 would
            // become 7200.
            const std::uint32_t now = library.Now(), start = (now - kDemoDays * 86400) / 3600 * 3600;
            library.SetClock(start);
            // Anything but 2 from Configure is taken to mean the demo settings do not fit.
            if (library.Configure(DemoSettings(start), "demo.arcm", start) != 2)
                throw std::runtime_error("the demo preset does not fit this device's archive memory");
            // Advancing from start to now fills the demo archives with the days in between.
            library.AdvanceTo(now);
            ApplyStatePreset(c.preset, library, s.memory);
        }
    }

    if (!c.tcp) {
        // Served through OpenPacketLink only.
    } else if (c.connectHost.empty()) {
        boost::system::error_code ec;
        const auto address = asio::ip::make_address(c.bindAddress, ec);
        if (ec) throw std::runtime_error("bad bind address \"" + c.bindAddress + "\"");
        const tcp::endpoint endpoint(address, c.port);
        const std::string where = c.bindAddress + ":" + std::to_string(c.port);
        s.acceptor.open(endpoint.protocol(), ec);
        // reuse_address lets a restarted simulator bind again at once; port 0 lets the system
        // pick, and Port() then reports the chosen one.
        if (!ec) s.acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
        if (!ec) s.acceptor.bind(endpoint, ec);
        if (!ec) s.acceptor.listen(asio::socket_base::max_listen_connections, ec);
        if (ec) throw std::runtime_error("cannot listen on " + where + ": " + ec.message());
        s.port = s.acceptor.local_endpoint().port();
        s.Accept();
    } else {
        if (c.connectPort == 0) throw std::runtime_error("the port to dial must not be 0");
        s.Dial();
    }
    // A rate of 0 leaves the clock standing until it is set or advanced by hand.
    if (c.clockRate > 0 && s.library) {
        s.AnchorClock();
        s.TickClock();
    }
    s.started = true;
    s.thread = std::thread([&s] {
        for (;;) {
            try {
                // If a handler throws, run is entered again; it returns for good once the work
                // guard is gone and no work is left.
                s.io.run();
                return;
            } catch (...) {
                // A handler threw; the server keeps serving the connections it can.
            }
        }
    });
}

void PlcSim::Stop() {
    Impl& s = *impl_;
    // A second Stop, or a Stop without Start, does nothing.
    if (!s.started || s.stopped) return;
    s.stopped = true;
    // Asio objects belong to the I/O thread, so shutdown is posted there rather than run here.
    asio::post(s.io, [&s] { s.Shutdown(); });
    s.thread.join();
    // Saving last captures memory after every session has stopped; a save error leaves this call.
    SaveState();
}

std::uint16_t PlcSim::Port() const {
    return impl_->port;
}

std::vector<std::uint8_t> PlcSim::Read(std::uint32_t address, std::size_t count) const {
    std::lock_guard lock(impl_->memoryMutex);
    // This direct access runs no hooks and does not notify the library, unlike the protocol path.
    return impl_->memory.Read(address, count);
}

void PlcSim::Write(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    std::lock_guard lock(impl_->memoryMutex);
    impl_->memory.Write(address, bytes);
}

void PlcSim::AddFault(const std::string& fault) {
    // A bad fault text leaves here as the invalid_argument from ParseFault.
    impl_->faults.Add(ParseFault(fault));
}
void PlcSim::ClearFaults() {
    impl_->faults.Clear();
}
std::uint64_t PlcSim::FramesServed() const {
    return impl_->frames;
}
std::uint64_t PlcSim::Connections() const {
    return impl_->connections;
}

std::shared_ptr<PacketLink> PlcSim::OpenPacketLink() {
    // A packet link counts as a connection, just as an adopted socket does.
    ++impl_->connections;
    return std::make_shared<PacketSession>(*impl_);
}

void PlcSim::SaveState() const {
    if (impl_->config.stateFile.empty()) return;
    // Holds the memory lock so the file is a consistent snapshot.
    std::lock_guard lock(impl_->memoryMutex);
    SaveStateFile(impl_->config.stateFile, impl_->memory);
}

LibraryLayout PlcSim::ArchiveLayout() const {
    // Throws logic_error when the device has no archive library.
    return impl_->Library().Layout();
}

std::uint32_t PlcSim::Clock() const {
    std::lock_guard lock(impl_->memoryMutex);
    return impl_->Library().Now();
}

void PlcSim::SetClock(std::uint32_t plcTime) {
    std::lock_guard lock(impl_->memoryMutex);
    impl_->Library().SetClock(plcTime);
    // Re-anchoring makes the running clock continue from the new time instead of jumping back to
    // its old course.
    impl_->AnchorClock();
}

void PlcSim::AdvanceClock(std::uint32_t seconds) {
    std::lock_guard lock(impl_->memoryMutex);
    ArchiveLibrary& library = impl_->Library();
    // Adds in 64 bits and clamps: 0xFFFFFF00 plus 0x200 seconds stops at 0xFFFFFFFF.
    library.AdvanceTo(std::uint32_t(std::min<std::uint64_t>(std::uint64_t(library.Now()) + seconds, 0xFFFFFFFF)));
    impl_->AnchorClock();
}

std::uint8_t PlcSim::ConfigureArchives(const ArchiveSettings& settings, const std::string& fileName,
                                       std::uint32_t fileTime) {
    std::lock_guard lock(impl_->memoryMutex);
    return impl_->Library().Configure(settings, fileName, fileTime);
}

ArchiveHeader PlcSim::ReadArchiveHeader(int archive) const {
    std::lock_guard lock(impl_->memoryMutex);
    const LibraryLayout& l = impl_->Library().Layout();
    // Each archive's 56-byte header sits in order after the table start: archive 2 at tableAddr +
    // 112.
    return ArchiveHeader::Decode(impl_->memory.Read(l.tableAddr + 56 * std::uint32_t(archive), 56));
}

ValueRecord PlcSim::ReadValueRecord(int archive, std::uint32_t slot) const {
    // The header is read under its own lock, so header and record are two separate locked reads.
    const ArchiveHeader h = ReadArchiveHeader(archive);
    std::lock_guard lock(impl_->memoryMutex);
    const LibraryLayout& l = impl_->Library().Layout();
    // Record slot n begins at the archive's ring start plus n whole records from the data base.
    return ValueRecord::Decode(impl_->memory.Read(l.dataBase + h.begin + slot * h.RecordSize(), h.RecordSize()),
                               h.numValues);
}

ChangeRecord PlcSim::ReadChangeRecord(std::uint32_t slot) const {
    const ArchiveHeader h = ReadArchiveHeader(0);
    std::lock_guard lock(impl_->memoryMutex);
    // Change records are 10 bytes each, in the ring that archive 0's header points to.
    return ChangeRecord::Decode(impl_->memory.Read(impl_->Library().Layout().dataBase + h.chgBegin + 10 * slot, 10));
}

void PlcSim::SetMeterId(int meter, std::uint32_t id) {
    std::lock_guard lock(impl_->memoryMutex);
    impl_->Library().SetMeterId(meter, id);
}

void PlcSim::SetMeterError(int meter, bool inError, std::uint8_t appError) {
    std::lock_guard lock(impl_->memoryMutex);
    impl_->Library().SetMeterError(meter, inError, appError);
}

void PlcSim::AddMemoryHook(MemoryHook hook) {
    // Load and AfterWrite walk the hooks under this lock, so adding one waits for them.
    std::lock_guard lock(impl_->memoryMutex);
    impl_->hooks.push_back(std::move(hook));
}

void PlcSim::SetFrameObserver(FrameObserver observer) {
    std::lock_guard lock(impl_->observerMutex);
    // Sessions call the observer under observerMutex, so it is never replaced during a call.
    impl_->observer = std::move(observer);
}

}  // namespace plcsim
