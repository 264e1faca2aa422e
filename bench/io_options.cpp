// The ways the one program thread could have the kernel copy its input and
// its output, each timed alone in a process of its own (bench/io_options.py
// runs them in turns):
//
//   io_options input read CHUNK FILE     reads of CHUNK bytes, page-aligned
//   io_options input map WINDOW FILE     the file mapped WINDOW bytes at a
//                                        time, sequential advice
//   io_options input ring CHUNK FILE     io_uring: the next read queued in
//                                        the kernel's workers while one
//                                        piece is decoded
//   io_options output write NS SIZE FILE       SIZE bytes formed at NS
//   io_options output ring NS SIZE FILE        nanoseconds a byte, written
//                                              plainly or with one io_uring
//                                              write in flight
//
// The input runs feed the program's own reader and image; the output runs
// spend the forming time a job measured (io_options.py) on buffers of the
// program's size. Prints wall, user and system seconds; the worker threads'
// time counts as the process's.
#include <fcntl.h>
#include <linux/io_uring.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "runtime/failures.h"
#include "runtime/platform.h"
#include "runtime/text_output.h"
#include "ucommon/binary_collection.h"
#include "ucommon/hex_reader.h"
#include "ucommon/record_layout.h"

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::exit(2);
}

// One io_uring with its rings mapped; one request at a time is enough here.
class TRing {
 public:
  TRing() {
    io_uring_params params{};
    FFd = static_cast<int>(syscall(__NR_io_uring_setup, 4, &params));
    if (FFd < 0) Fail("io_uring_setup");
    auto map = [this](std::size_t size, off_t what) {
      void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                     MAP_SHARED | MAP_POPULATE, FFd, what);
      if (p == MAP_FAILED) Fail("mmap of the ring");
      return static_cast<char*>(p);
    };
    char* sq = map(params.sq_off.array + params.sq_entries * sizeof(unsigned),
                   IORING_OFF_SQ_RING);
    char* cq =
        map(params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe),
            IORING_OFF_CQ_RING);
    FSqes = reinterpret_cast<io_uring_sqe*>(
        map(params.sq_entries * sizeof(io_uring_sqe), IORING_OFF_SQES));
    FSqTail = reinterpret_cast<unsigned*>(sq + params.sq_off.tail);
    FSqMask = *reinterpret_cast<unsigned*>(sq + params.sq_off.ring_mask);
    FSqArray = reinterpret_cast<unsigned*>(sq + params.sq_off.array);
    FCqHead = reinterpret_cast<unsigned*>(cq + params.cq_off.head);
    FCqTail = reinterpret_cast<unsigned*>(cq + params.cq_off.tail);
    FCqMask = *reinterpret_cast<unsigned*>(cq + params.cq_off.ring_mask);
    FCqes = reinterpret_cast<io_uring_cqe*>(cq + params.cq_off.cqes);
  }

  // Queues one read or write of `size` bytes at `offset`, handed to the
  // kernel's workers at once (IOSQE_ASYNC), so that the copy is theirs.
  void Submit(std::uint8_t op, int fd, void* data, std::size_t size,
              std::uint64_t offset) {
    const unsigned tail = *FSqTail, index = tail & FSqMask;
    io_uring_sqe& sqe = FSqes[index];
    std::memset(&sqe, 0, sizeof sqe);
    sqe.opcode = op;
    sqe.flags = IOSQE_ASYNC;
    sqe.fd = fd;
    sqe.addr = reinterpret_cast<std::uint64_t>(data);
    sqe.len = static_cast<unsigned>(size);
    sqe.off = offset;
    FSqArray[index] = index;
    __atomic_store_n(FSqTail, tail + 1, __ATOMIC_RELEASE);
    if (syscall(__NR_io_uring_enter, FFd, 1, 0, 0, nullptr, 0) < 0)
      Fail("io_uring_enter");
  }

  // The result of the request queued first and not yet awaited.
  int Await() {
    for (;;) {
      const unsigned head = *FCqHead;
      if (head != __atomic_load_n(FCqTail, __ATOMIC_ACQUIRE)) {
        const int result = FCqes[head & FCqMask].res;
        __atomic_store_n(FCqHead, head + 1, __ATOMIC_RELEASE);
        return result;
      }
      syscall(__NR_io_uring_enter, FFd, 0, 1, IORING_ENTER_GETEVENTS, nullptr,
              0);
    }
  }

 private:
  int FFd;
  io_uring_sqe* FSqes;
  unsigned *FSqTail, *FSqArray, *FCqHead, *FCqTail;
  unsigned FSqMask, FCqMask;
  io_uring_cqe* FCqes;
};

char* PageAligned(std::size_t size) {
  return static_cast<char*>(
      std::aligned_alloc(4096, (size + 4095) & ~std::size_t{4095}));
}

// The program's own reads and mappings (platform.h), at other sizes.
class TReadPieces : public THexSource {
 public:
  TReadPieces(int fd, std::size_t chunk)
      : FFd(fd), FChunk(chunk), FBuffer(PageAligned(chunk)) {}
  std::string_view Next() override {
    std::size_t got = 0;
    if (platform::ReadSome(FFd, FBuffer, FChunk, got) != kNoFailure)
      Fail("read");
    return {FBuffer, got};
  }

 private:
  int FFd;
  std::size_t FChunk;
  char* FBuffer;
};

// The file mapped window by window from its start, each window advised
// for one sequential pass and unmapped when the next is taken.
class TMappedPieces : public THexSource {
 public:
  TMappedPieces(int fd, std::size_t window) : FFd(fd), FWindow(window) {
    struct stat info;
    if (fstat(fd, &info) != 0) Fail("fstat");
    FSize = static_cast<std::uint64_t>(info.st_size);
  }
  ~TMappedPieces() override { Release(); }
  std::string_view Next() override {
    Release();
    if (FOffset >= FSize) return {};
    const auto size = static_cast<std::size_t>(
        std::min<std::uint64_t>(FWindow, FSize - FOffset));
    void* view = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, FFd,
                      static_cast<off_t>(FOffset));
    if (view == MAP_FAILED) Fail("mmap of the input");
    madvise(view, size, MADV_SEQUENTIAL);
    FOffset += size;
    FView = {static_cast<const char*>(view), size};
    return FView;
  }

 private:
  void Release() {
    if (!FView.empty()) munmap(const_cast<char*>(FView.data()), FView.size());
    FView = {};
  }

  int FFd;
  std::size_t FWindow;
  std::uint64_t FSize = 0;
  std::uint64_t FOffset = 0;
  std::string_view FView;
};

// Two buffers: while the reader decodes one, the next read fills the other.
class TRingPieces : public THexSource {
 public:
  TRingPieces(int fd, std::size_t chunk) : FFd(fd), FChunk(chunk) {
    FBuffers[0] = PageAligned(chunk);
    FBuffers[1] = PageAligned(chunk);
    Queue();
  }
  std::string_view Next() override {
    if (FDone) return {};
    const int got = FRing.Await();
    if (got < 0) {
      errno = -got;
      Fail("io_uring read");
    }
    char* filled = FBuffers[FQueued];
    FDone = got == 0;
    if (!FDone) {
      FOffset += static_cast<std::uint64_t>(got);
      FQueued ^= 1;
      Queue();
    }
    return {filled, static_cast<std::size_t>(got)};
  }
  ~TRingPieces() override {
    if (!FDone) FRing.Await();
  }

 private:
  void Queue() {
    FRing.Submit(IORING_OP_READ, FFd, FBuffers[FQueued], FChunk, FOffset);
  }

  int FFd;
  std::size_t FChunk;
  TRing FRing;
  char* FBuffers[2];
  int FQueued = 0;
  std::uint64_t FOffset = 0;
  bool FDone = false;
};

// Spends `ns` nanoseconds of this thread's time on a byte of `buffer`,
// writing every byte, as forming does.
void Form(char* buffer, std::size_t size, double ns) {
  const auto until =
      Clock::now() + std::chrono::nanoseconds(static_cast<long>(size * ns));
  std::memset(buffer, '0' + static_cast<int>(size % 10), size);
  while (Clock::now() < until) {
  }
}

void Output(bool ring, double ns, std::uint64_t total, int fd) {
  constexpr std::size_t kBuffer = TTextOutput::kBlockBuffer;
  char* buffers[2] = {PageAligned(kBuffer), PageAligned(kBuffer)};
  if (!ring) {
    for (std::uint64_t done = 0; done < total; done += kBuffer) {
      const std::size_t size = std::min<std::uint64_t>(kBuffer, total - done);
      Form(buffers[0], size, ns);
      if (platform::WriteAll(fd, buffers[0], size) != kNoFailure) Fail("write");
    }
    return;
  }
  TRing writes;
  std::uint64_t offset = 0;
  std::size_t in_flight = 0;
  int current = 0;
  // The write before is awaited whole (a short one finished) before the
  // next is queued, so that a failure is seen in order.
  auto await = [&] {
    if (in_flight == 0) return;
    const char* data = buffers[current ^ 1];
    std::size_t done = 0;
    for (;;) {
      const int n = writes.Await();
      if (n <= 0) Fail("io_uring write");
      done += static_cast<std::size_t>(n);
      if (done == in_flight) break;
      writes.Submit(IORING_OP_WRITE, fd, const_cast<char*>(data) + done,
                    in_flight - done, offset - in_flight + done);
    }
    in_flight = 0;
  };
  for (std::uint64_t done = 0; done < total; done += kBuffer) {
    const std::size_t size = std::min<std::uint64_t>(kBuffer, total - done);
    Form(buffers[current], size, ns);
    await();
    writes.Submit(IORING_OP_WRITE, fd, buffers[current], size, offset);
    offset += size;
    in_flight = size;
    current ^= 1;
  }
  await();
}

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: see the head of bench/io_options.cpp\n");
    return 2;
  }
  const std::string kind = argv[1], mode = argv[2];
  const auto start = Clock::now();
  if (kind == "input") {
    const std::size_t piece = std::strtoull(argv[3], nullptr, 0);
    const int fd = open(argv[4], O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) Fail(argv[4]);
    TBinaryCollection image;
    // Room as the program sizes it.
    image.Reserve(
        (static_cast<std::uint64_t>(info.st_size) / kExaminedLength + 1) *
        kMaxRecordBytes);
    std::unique_ptr<THexSource> source;
    if (mode == "read") source = std::make_unique<TReadPieces>(fd, piece);
    if (mode == "map") source = std::make_unique<TMappedPieces>(fd, piece);
    if (mode == "ring") source = std::make_unique<TRingPieces>(fd, piece);
    if (!source) Fail("no such input mode");
    LoadHexImage(*source, image);
    source.reset();
    std::printf("bytes %llu ", static_cast<unsigned long long>(image.Length()));
  } else if (kind == "output" && argc >= 6) {
    const int fd =
        open(argv[5], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail(argv[5]);
    Output(mode == "ring", std::atof(argv[3]),
           std::strtoull(argv[4], nullptr, 0), fd);
    close(fd);
  } else {
    Fail("no such kind");
  }
  const double wall =
      std::chrono::duration<double>(Clock::now() - start).count();
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  std::printf("wall %.4f user %.4f sys %.4f\n", wall, Seconds(usage.ru_utime),
              Seconds(usage.ru_stime));
}
