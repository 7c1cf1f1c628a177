// The process scan over this machine's real process list, beside the costs it is held to.
// - CheckProcesses as the service calls it at a step with one ProcName and no other probe set,
//   with a hit (the running program that VESPERA_BENCH_HIT names, the one the peers look for too,
//   else this benchmark's own executable) and with a miss, which also asks logind's shutdown
//   locks (of the run's stand-in logind, on the run's kept sd-bus connection), as a miss does in
//   the service;
// - the same question as a whole program with its start, vespera_process_question, beside
//   `pgrep -x`, both started and waited for by the same code;
// - the scan of CheckProcesses alone (CheckListedProcesses: every process examined by every name
//   it goes by, read afresh at every scan), beside the scans it replaced and the floor: the scan
//   that compares executables only, by the earlier way of opening each process's /proc directory
//   to read its exe link, and one readlink of <pid>/exe by path under /proc per process.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <linux/io_uring.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/stand_in_logind.h"
#include "bench/whole_program.h"
#include "platform/linux/linux_platform.h"
#include "service/service_module.h"

namespace {

constexpr char kMissName[] = "no-such-program.exe";

// The lower-cased program name to find, cut to a ProcName slot.
void HitName(char* slot) {
    char path[4096];
    const char* named = std::getenv("VESPERA_BENCH_HIT");
    if (named != nullptr && named[0] != '\0') {
        std::snprintf(path, sizeof path, "%s", named);
    } else {
        const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
        path[length > 0 ? length : 0] = '\0';
    }
    const char* slash = std::strrchr(path, '/');
    const char* base = slash != nullptr ? slash + 1 : path;
    const size_t cut = std::min<size_t>(std::strlen(base), kNameSize - 1);
    std::memcpy(slot, base, cut);
    slot[cut] = '\0';
    for (char* c = slot; *c != '\0'; ++c)
        if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
}

std::vector<uint32_t> ProcessIds(LinuxProcesses& processes) {
    std::vector<uint32_t> ids(1u << 16);
    uint32_t bytes = 0;
    processes.EnumProcesses(ids.data(), static_cast<uint32_t>(ids.size() * 4), bytes);
    ids.resize(bytes / 4);
    return ids;
}

// `whole`: CheckProcesses, the scan and on a miss the lock query; else the scan alone.
void Probe(benchmark::State& state, bool hit, bool whole) {
    if (whole) AskStandInForLocks();
    LinuxPlatform platform;
    ServiceModule module(platform.os);  // no log open: the question alone is measured
    if (hit)
        HitName(module.settings.ProcName[0]);
    else
        std::snprintf(module.settings.ProcName[0], kNameSize, "%s", kMissName);
    module.settings.ProcNameCount = 1;
    auto ask = [&] { return whole ? module.CheckProcesses() : module.CheckListedProcesses(); };
    bool found = ask();
    for (auto _ : state) {
        found = ask();
        benchmark::DoNotOptimize(found);
    }
    state.counters["processes"] = static_cast<double>(ProcessIds(platform.processes).size());
    if (found != hit) state.SkipWithError("the probe's answer is not the expected one");
    if (whole && module.lastUseCause != (hit ? UseCause::Program : UseCause::None))
        state.SkipWithError("the miss did not end at the lock query with no lock held");
}

void BM_ProcessCheckHit(benchmark::State& state) { Probe(state, true, true); }
void BM_ProcessCheckMiss(benchmark::State& state) { Probe(state, false, true); }
void BM_ProcessScanHit(benchmark::State& state) { Probe(state, true, false); }
void BM_ProcessScanMiss(benchmark::State& state) { Probe(state, false, false); }

// What CheckProcesses asks besides the scan when it finds no program: the shutdown locks, of
// the stand-in logind on the run's kept sd-bus connection.
void BM_ShutdownLockQuery(benchmark::State& state) {
    AskStandInForLocks();
    LinuxPlatform platform;
    for (auto _ : state) {
        ShutdownLock lock;
        if (platform.os.power.QueryShutdownLock(lock) != LockQuery::None)
            state.SkipWithError("the stand-in's locks were not read as none held");
    }
}

// One process question as a whole program, started and waited for: state.range(0) 1 asks for
// the running program, 0 for the name no process has. Both programs answer 0 for found, 1 not.
// pgrep takes the name as its argument; vespera_process_question in VESPERA_QUESTION_NAME.
void Whole(benchmark::State& state, const std::string& program, const char* option) {
    AskStandInForLocks();  // the programs started inherit the stand-in's bus and the runtime
    const bool hit = state.range(0) != 0;
    char name[kNameSize];
    if (hit)
        HitName(name);
    else
        std::snprintf(name, sizeof name, "%s", kMissName);
    std::vector<std::string> argv = {program};
    if (option != nullptr) {
        argv.push_back(option);
        argv.push_back(name);
    } else {
        setenv("VESPERA_QUESTION_NAME", name, 1);
    }
    const int expected = hit ? 0 : 1;
    int64_t wrong = 0;
    for (auto _ : state) wrong += ExitCodeOfQuietRun(argv) != expected;
    LinuxProcesses processes;
    state.counters["processes"] = static_cast<double>(ProcessIds(processes).size());
    if (wrong != 0) state.SkipWithError("a run did not answer what the machine holds");
}

void BM_ProcessQuestionProgram(benchmark::State& state) {
    Whole(state, BesideThisProgram("vespera_process_question"), nullptr);
}
void BM_PgrepProgram(benchmark::State& state) { Whole(state, "pgrep", "-x"); }

// The executables-only scan as the service made it before: the process list, then per process
// its /proc directory opened, its exe link read there, the directory closed, and the base name
// compared with the one slot.
void BM_ExecutablesOnlyScanMiss(benchmark::State& state) {
    LinuxProcesses processes;
    std::vector<uint32_t> ids(1u << 16);
    int64_t matched = 0;
    for (auto _ : state) {
        uint32_t bytes = 0;
        processes.EnumProcesses(ids.data(), static_cast<uint32_t>(ids.size() * 4), bytes);
        for (uint32_t i = 0; i < bytes / 4; ++i) {
            char path[32];
            std::snprintf(path, sizeof path, "/proc/%u", ids[i]);
            const int dir = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir < 0) continue;
            char exe[4096];
            const ssize_t length = readlinkat(dir, "exe", exe, sizeof exe - 1);
            close(dir);
            if (length <= 0) continue;
            exe[length] = '\0';
            const char* slash = std::strrchr(exe, '/');
            matched += std::strcmp(slash != nullptr ? slash + 1 : exe, kMissName) == 0;
        }
    }
    state.counters["processes"] = static_cast<double>(ProcessIds(processes).size());
    if (matched != 0) state.SkipWithError("a process has the name that none should have");
}

// Reads up to `size` bytes of /proc/<path> into `buffer`: one open, one read, one close.
void ReadFile(int proc, const char* path, char* buffer, size_t size) {
    const int fd = openat(proc, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    benchmark::DoNotOptimize(read(fd, buffer, size));
    close(fd);
}

// The scan afresh as the service made it before every process was read whatever its state:
// the process list, then per process its exe link read by path under /proc and, for a process
// whose link reads, its comm and cmdline files opened, read and closed by path; a process whose
// link does not read was passed over.
void BM_EarlierScanMiss(benchmark::State& state) {
    LinuxProcesses processes;
    std::vector<uint32_t> ids(1u << 16);
    const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (auto _ : state) {
        uint32_t bytes = 0;
        processes.EnumProcesses(ids.data(), static_cast<uint32_t>(ids.size() * 4), bytes);
        for (uint32_t i = 0; i < bytes / 4; ++i) {
            char path[48];
            std::snprintf(path, sizeof path, "%u/exe", ids[i]);
            char buffer[4096];
            if (readlinkat(proc, path, buffer, sizeof buffer) <= 0) continue;
            std::snprintf(path, sizeof path, "%u/comm", ids[i]);
            ReadFile(proc, path, buffer, 64);
            std::snprintf(path, sizeof path, "%u/cmdline", ids[i]);
            ReadFile(proc, path, buffer, sizeof buffer);
        }
    }
    close(proc);
    state.counters["processes"] = static_cast<double>(ProcessIds(processes).size());
}

// An io_uring of `kEntries` submissions with a table of kSlots direct file slots, over raw system
// calls: the trial of batching the two file reads of each process.
class Ring {
public:
    static constexpr unsigned kEntries = 256;
    static constexpr unsigned kSlots = 128;

    Ring() {
        io_uring_params params{};
        fd_ = static_cast<int>(syscall(SYS_io_uring_setup, kEntries, &params));
        if (fd_ < 0) return;
        sqSize_ = params.sq_off.array + params.sq_entries * sizeof(unsigned);
        cqSize_ = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
        sqesSize_ = params.sq_entries * sizeof(io_uring_sqe);
        sq_ = Map(sqSize_, IORING_OFF_SQ_RING);
        cq_ = Map(cqSize_, IORING_OFF_CQ_RING);
        sqes_ = static_cast<io_uring_sqe*>(Map(sqesSize_, IORING_OFF_SQES));
        if (sq_ == nullptr || cq_ == nullptr || sqes_ == nullptr) return;
        sqTail_ = At<unsigned>(sq_, params.sq_off.tail);
        sqMask_ = *At<unsigned>(sq_, params.sq_off.ring_mask);
        sqArray_ = At<unsigned>(sq_, params.sq_off.array);
        cqHead_ = At<unsigned>(cq_, params.cq_off.head);
        cqTail_ = At<unsigned>(cq_, params.cq_off.tail);
        cqMask_ = *At<unsigned>(cq_, params.cq_off.ring_mask);
        cqes_ = At<io_uring_cqe>(cq_, params.cq_off.cqes);
        tail_ = *sqTail_;
        io_uring_rsrc_register files{};
        files.nr = kSlots;
        files.flags = IORING_RSRC_REGISTER_SPARSE;
        ready_ =
            syscall(SYS_io_uring_register, fd_, IORING_REGISTER_FILES2, &files, sizeof files) == 0;
    }
    ~Ring() {
        if (sqes_ != nullptr) munmap(sqes_, sqesSize_);
        if (cq_ != nullptr) munmap(cq_, cqSize_);
        if (sq_ != nullptr) munmap(sq_, sqSize_);
        if (fd_ >= 0) close(fd_);
    }
    bool ready() const { return ready_; }

    // Queues: open `path` (relative to `dir`) into `slot`, read up to `size` bytes into
    // `buffer`, close the slot; each linked to the one before.
    void QueueRead(int dir, const char* path, unsigned slot, char* buffer, unsigned size) {
        io_uring_sqe* open = Next();
        open->opcode = IORING_OP_OPENAT;
        open->fd = dir;
        open->addr = reinterpret_cast<uintptr_t>(path);
        open->open_flags = O_RDONLY;
        open->file_index = slot + 1;
        open->flags = IOSQE_IO_LINK;
        io_uring_sqe* read = Next();
        read->opcode = IORING_OP_READ;
        read->fd = static_cast<int>(slot);
        read->flags = IOSQE_FIXED_FILE | IOSQE_IO_LINK;
        read->addr = reinterpret_cast<uintptr_t>(buffer);
        read->len = size;
        read->user_data = 1;
        io_uring_sqe* done = Next();
        done->opcode = IORING_OP_CLOSE;
        done->file_index = slot + 1;
        queued_ += 3;
    }
    // Submits what is queued and waits for all of it; the reads that gave bytes.
    int SubmitAndWait() {
        if (queued_ == 0) return 0;
        std::atomic_ref<unsigned>(*sqTail_).store(tail_, std::memory_order_release);
        syscall(SYS_io_uring_enter, fd_, queued_, queued_, IORING_ENTER_GETEVENTS, nullptr, 0);
        queued_ = 0;
        int read = 0;
        unsigned head = *cqHead_;
        const unsigned tail = std::atomic_ref<unsigned>(*cqTail_).load(std::memory_order_acquire);
        for (; head != tail; ++head) {
            const io_uring_cqe& done = cqes_[head & cqMask_];
            read += done.user_data == 1 && done.res > 0;
        }
        std::atomic_ref<unsigned>(*cqHead_).store(head, std::memory_order_release);
        return read;
    }

private:
    void* Map(size_t size, off_t offset) {
        void* at =
            mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd_, offset);
        return at == MAP_FAILED ? nullptr : at;
    }
    template <typename T>
    static T* At(void* base, unsigned offset) {
        return reinterpret_cast<T*>(static_cast<char*>(base) + offset);
    }
    io_uring_sqe* Next() {
        const unsigned index = tail_++ & sqMask_;
        sqArray_[index] = index;
        io_uring_sqe* entry = &sqes_[index];
        std::memset(entry, 0, sizeof *entry);
        return entry;
    }

    int fd_ = -1;
    bool ready_ = false;
    void* sq_ = nullptr;
    void* cq_ = nullptr;
    io_uring_sqe* sqes_ = nullptr;
    size_t sqSize_ = 0, cqSize_ = 0, sqesSize_ = 0;
    unsigned* sqTail_ = nullptr;
    unsigned sqMask_ = 0;
    unsigned* sqArray_ = nullptr;
    unsigned* cqHead_ = nullptr;
    unsigned* cqTail_ = nullptr;
    unsigned cqMask_ = 0;
    io_uring_cqe* cqes_ = nullptr;
    unsigned tail_ = 0;
    unsigned queued_ = 0;
};

// The trial of batching: the earlier scan afresh's reads, the exe link read as before (io_uring
// has no readlink), the comm and cmdline files of 32 processes at a time opened, read and
// closed through one io_uring submission.
void BM_BatchedReadsMiss(benchmark::State& state) {
    Ring ring;
    if (!ring.ready()) {
        state.SkipWithError("io_uring is not available");
        return;
    }
    constexpr unsigned kBatch = Ring::kSlots / 2;
    static char paths[Ring::kSlots][48];
    static char buffers[Ring::kSlots][4096];
    LinuxProcesses processes;
    std::vector<uint32_t> ids(1u << 16);
    const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (auto _ : state) {
        uint32_t bytes = 0;
        processes.EnumProcesses(ids.data(), static_cast<uint32_t>(ids.size() * 4), bytes);
        const uint32_t count = bytes / 4;
        for (uint32_t first = 0; first < count; first += kBatch) {
            for (uint32_t i = first; i < count && i < first + kBatch; ++i) {
                char path[48];
                std::snprintf(path, sizeof path, "%u/exe", ids[i]);
                char link[4096];
                if (readlinkat(proc, path, link, sizeof link) <= 0) continue;
                const unsigned slot = 2 * (i - first);
                std::snprintf(paths[slot], sizeof paths[slot], "%u/comm", ids[i]);
                ring.QueueRead(proc, paths[slot], slot, buffers[slot], 64);
                std::snprintf(paths[slot + 1], sizeof paths[slot + 1], "%u/cmdline", ids[i]);
                ring.QueueRead(proc, paths[slot + 1], slot + 1, buffers[slot + 1], 4096);
            }
            benchmark::DoNotOptimize(ring.SubmitAndWait());
        }
    }
    close(proc);
    state.counters["processes"] = static_cast<double>(ProcessIds(processes).size());
}

// The floor: the process list and one readlink of /proc/<pid>/exe by path per process.
// The path is taken relative to an open /proc, the cheaper form that the probe uses too.
void BM_ReadlinkFloor(benchmark::State& state) {
    LinuxProcesses processes;
    std::vector<uint32_t> ids(1u << 16);
    const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (auto _ : state) {
        uint32_t bytes = 0;
        processes.EnumProcesses(ids.data(), static_cast<uint32_t>(ids.size() * 4), bytes);
        for (uint32_t i = 0; i < bytes / 4; ++i) {
            char path[32];
            std::snprintf(path, sizeof path, "%u/exe", ids[i]);
            char exe[4096];
            benchmark::DoNotOptimize(readlinkat(proc, path, exe, sizeof exe));
        }
    }
    close(proc);
    state.counters["processes"] = static_cast<double>(ProcessIds(processes).size());
}

}  // namespace

BENCHMARK(BM_ProcessCheckHit)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessCheckMiss)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessQuestionProgram)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PgrepProgram)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessScanHit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessScanMiss)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShutdownLockQuery)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EarlierScanMiss)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BatchedReadsMiss)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExecutablesOnlyScanMiss)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadlinkFloor)->Unit(benchmark::kMicrosecond);
