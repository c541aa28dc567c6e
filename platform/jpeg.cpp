// JPEG images through libjpeg-turbo. The library reports errors by calling back into
// us; those callbacks jump back to the call site, which turns them into
// EInvalidGraphic, so damaged data never ends the process. Each block between a
// setjmp and the library calls it guards holds only trivially destructible locals.
#include "platform/jpeg.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

// jpeglib.h first: it brings the configuration that jerror.h's list depends on.
#include <jpeglib.h>
#include <jerror.h>

#include "platform/errors.h"
#include "platform/streams.h"

namespace vrk {
namespace {

// Progressive files with more scans than this are refused: each scan costs a full pass.
constexpr int kMaxScans = 500;
// Rows handed to the library per call.
constexpr int kRowsPerCall = 16;

[[noreturn]] void Invalid(const std::string& why) { throw EInvalidGraphic("JPEG image is not valid: " + why); }

struct Session;

// The error manager the library sees, with the way back to its session.
struct ErrorBridge {
  jpeg_error_mgr Mgr;
  Session* Owner;
};

// Error and progress state shared with the library's callbacks.
struct Session {
  ErrorBridge Errors{};
  jpeg_progress_mgr Progress{};
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX] = {};
  // Reports a percentage; may throw, in which case the exception is kept here and
  // rethrown once the library has been left.
  std::function<void(uint8_t)> Report;
  std::exception_ptr HandlerError;
  int LastPercent = 0;
};

Session& SessionOf(j_common_ptr cinfo) { return *reinterpret_cast<ErrorBridge*>(cinfo->err)->Owner; }

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  Session& s = SessionOf(cinfo);
  (*cinfo->err->format_message)(cinfo, s.Message);
  std::longjmp(s.Jump, 1);
}

// Warnings that mean the picture is damaged or incomplete end the work like errors;
// the harmless ones (unknown markers, stray bytes between segments) are ignored.
// Nothing is ever printed.
void EmitMessage(j_common_ptr cinfo, int level) {
  if (level != -1) return;
  switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
      ErrorExit(cinfo);
    default:
      break;
  }
}

void OutputMessage(j_common_ptr) {}

void ProgressMonitor(j_common_ptr cinfo) {
  Session& s = SessionOf(cinfo);
  if (cinfo->is_decompressor &&
      reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
    std::snprintf(s.Message, sizeof s.Message, "more than %d scans", kMaxScans);
    std::longjmp(s.Jump, 1);
  }
  const jpeg_progress_mgr& p = s.Progress;
  const long passes = std::max(1, p.total_passes);
  const long inPass = p.pass_limit > 0 ? p.pass_counter * 100 / p.pass_limit : 0;
  const int percent = static_cast<int>(std::clamp<long>((p.completed_passes * 100 + inPass) / passes, 0, 99));
  if (percent <= s.LastPercent || !s.Report) return;
  s.LastPercent = percent;
  bool failed = false;
  try {
    s.Report(static_cast<uint8_t>(percent));
  } catch (...) {
    s.HandlerError = std::current_exception();
    failed = true;
  }
  if (failed) std::longjmp(s.Jump, 1);
}

void InitSession(Session& s, j_common_ptr cinfo) {
  cinfo->err = jpeg_std_error(&s.Errors.Mgr);
  s.Errors.Owner = &s;
  s.Errors.Mgr.error_exit = &ErrorExit;
  s.Errors.Mgr.emit_message = &EmitMessage;
  s.Errors.Mgr.output_message = &OutputMessage;
  s.Progress.progress_monitor = &ProgressMonitor;
}

// After a jump: the handler's own exception if it threw, else the library's message.
[[noreturn]] void RaiseFailure(const Session& s) {
  if (s.HandlerError) std::rethrow_exception(s.HandlerError);
  Invalid(s.Message);
}

// ---------------------------------------------------------------- decoding

struct Decoder {
  Session S;
  jpeg_decompress_struct Info{};
  bool Created = false;
  ~Decoder() {
    if (Created) jpeg_destroy_decompress(&Info);
  }
};

// Feeds the library from a stream, a buffer at a time, so that a large file is never
// held whole. A read error is kept in the session and ends the decoding.
constexpr std::size_t kSourceBuffer = std::size_t{1} << 16;

struct StreamSource {
  jpeg_source_mgr Pub;
  TStream* Stream;
  Session* Owner;
  JOCTET Buffer[kSourceBuffer];
};

void InitSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<StreamSource*>(cinfo->src);
  int64_t got = 0;
  bool failed = false;
  try {
    got = src->Stream->Read(src->Buffer, static_cast<int64_t>(kSourceBuffer));
  } catch (...) {
    src->Owner->HandlerError = std::current_exception();
    failed = true;
  }
  if (failed) std::longjmp(src->Owner->Jump, 1);
  if (got <= 0) {
    // The library's own answer to a file that ends early: a warning (which ends the
    // work here) and an end-of-image marker.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->Buffer[0] = 0xFF;
    src->Buffer[1] = JPEG_EOI;
    got = 2;
  }
  src->Pub.next_input_byte = src->Buffer;
  src->Pub.bytes_in_buffer = static_cast<std::size_t>(got);
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
  auto* src = reinterpret_cast<StreamSource*>(cinfo->src);
  while (count > static_cast<long>(src->Pub.bytes_in_buffer)) {
    count -= static_cast<long>(src->Pub.bytes_in_buffer);
    FillInputBuffer(cinfo);
  }
  if (count > 0) {
    src->Pub.next_input_byte += count;
    src->Pub.bytes_in_buffer -= static_cast<std::size_t>(count);
  }
}

void TermSource(j_decompress_ptr) {}

// ---------------------------------------------------------------- the helper thread

// Pictures from this size on have their memory faulted in ahead of the decoder.
constexpr std::size_t kPrefaultFrom = std::size_t{32} << 20;
// Memory faulted in per call, between looks at the stop flag.
constexpr std::size_t kPrefaultStep = std::size_t{8} << 20;

// Faults in the whole pages of fresh memory for writing, front to back, until Stop is
// set. Advice only: where the system cannot, the writer faults them in itself.
void Prefault([[maybe_unused]] uint8_t* Block, [[maybe_unused]] std::size_t Bytes,
              [[maybe_unused]] const std::atomic<bool>& Stop) {
#ifdef MADV_POPULATE_WRITE
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(Block);
  std::uintptr_t at = (begin + page - 1) & ~(page - 1);
  const std::uintptr_t end = (begin + Bytes) & ~(page - 1);
  while (at < end && !Stop.load(std::memory_order_relaxed)) {
    const std::uintptr_t step = std::min<std::uintptr_t>(kPrefaultStep, end - at);
    if (madvise(reinterpret_cast<void*>(at), step, MADV_POPULATE_WRITE) != 0) return;
    at += step;
  }
#endif
}

// A second thread beside the decoder: it first faults in a large picture's memory, so
// that the kernel clears those pages while the decoder works, then hands the rows to
// the follower as the decoder tells they are done. Its destructor stops and joins it.
class TRowHelper {
 public:
  TRowHelper(TBitmap& Picture, const TJPEGImage::TRowFollower& Follower) : FPicture(Picture), FFollower(Follower) {
    const std::size_t bytes = static_cast<std::size_t>(Picture.GetRowStride()) * static_cast<std::size_t>(Picture.GetHeight());
    FPrefault = bytes >= kPrefaultFrom;
    if (!FPrefault && !FFollower) return;
    try {
      FThread = std::thread([this, bytes] { Run(bytes); });
    } catch (const std::system_error&) {
      // Without a thread the follower gets every row at the end, on this one.
    }
  }
  ~TRowHelper() {
    if (!FThread.joinable()) return;
    {
      const std::lock_guard<std::mutex> hold(FLock);
      FStop = true;
      FStopping = true;
    }
    FWake.notify_one();
    FThread.join();
  }
  TRowHelper(const TRowHelper&) = delete;
  TRowHelper& operator=(const TRowHelper&) = delete;

  // Rows 0..Rows-1 are final.
  void Decoded(int32_t Rows) noexcept {
    if (!FFollower) return;
    {
      const std::lock_guard<std::mutex> hold(FLock);
      FRows = Rows;
    }
    FWake.notify_one();
  }

  // Waits until the follower has seen every row, and passes on what it raised.
  void Finish() {
    // Pages the decoder has written need no faulting in.
    FStopping = true;
    if (FThread.joinable())
      FThread.join();
    else if (FFollower)
      FFollower(FPicture, FPicture.GetHeight());
    if (FError) std::rethrow_exception(FError);
  }

 private:
  void Run(std::size_t Bytes) {
    if (FPrefault && FPicture.GetHeight() > 0) Prefault(FPicture.GetScanLine(0), Bytes, FStopping);
    if (!FFollower) return;
    const TBitmap& picture = FPicture;
    int32_t seen = 0;
    while (seen < picture.GetHeight()) {
      int32_t rows = 0;
      {
        std::unique_lock<std::mutex> hold(FLock);
        FWake.wait(hold, [&] { return FStop || FRows > seen; });
        if (FStop) return;
        rows = FRows;
      }
      try {
        FFollower(picture, rows);
      } catch (...) {
        FError = std::current_exception();
        return;
      }
      seen = rows;
    }
  }

  TBitmap& FPicture;
  const TJPEGImage::TRowFollower& FFollower;
  bool FPrefault = false;
  std::mutex FLock;
  std::condition_variable FWake;
  int32_t FRows = 0;
  bool FStop = false;
  // Ends the prefault: set with FStop, or once decoding is done; read without the lock.
  std::atomic<bool> FStopping{false};
  std::exception_ptr FError;
  std::thread FThread;
};

// Creates the decompressor and reads the header from the source Attach sets; false
// after a library error (message in the session).
template <class AttachSource>
bool ReadHeaderFrom(Decoder& d, AttachSource attach) {
  if (setjmp(d.S.Jump) != 0) return false;
  InitSession(d.S, reinterpret_cast<j_common_ptr>(&d.Info));
  jpeg_create_decompress(&d.Info);
  d.Created = true;
  d.Info.progress = &d.S.Progress;
  attach(d.Info);
  jpeg_read_header(&d.Info, TRUE);
  return true;
}

bool ReadHeader(Decoder& d, const std::vector<uint8_t>& data) {
  return ReadHeaderFrom(d, [&data](jpeg_decompress_struct& info) {
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
  });
}

bool ReadHeader(Decoder& d, StreamSource& source) {
  return ReadHeaderFrom(d, [&source](jpeg_decompress_struct& info) {
    source.Pub.init_source = &InitSource;
    source.Pub.fill_input_buffer = &FillInputBuffer;
    source.Pub.skip_input_data = &SkipInputData;
    source.Pub.resync_to_restart = &jpeg_resync_to_restart;
    source.Pub.term_source = &TermSource;
    source.Pub.bytes_in_buffer = 0;
    source.Pub.next_input_byte = nullptr;
    info.src = &source.Pub;
  });
}

bool IsCmyk(const jpeg_decompress_struct& info) {
  return info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
}

// Decodes into the given rows (blue, green, red), telling Helper as rows are done.
// CMYK pictures pass through Scratch, one row at a time, and are converted with
// Adobe's inverted storage in mind.
bool DecodeRows(Decoder& d, JSAMPROW* rows, JSAMPLE* scratch, TRowHelper& helper) {
  if (setjmp(d.S.Jump) != 0) return false;
  jpeg_decompress_struct& info = d.Info;
  const bool cmyk = IsCmyk(info);
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  const bool inverted = info.saw_Adobe_marker;
  while (info.output_scanline < info.output_height) {
    const JDIMENSION y = info.output_scanline;
    if (cmyk) {
      if (jpeg_read_scanlines(&info, &scratch, 1) != 1) ERREXIT(&info, JERR_INPUT_EMPTY);
      JSAMPLE* out = rows[y];
      const JSAMPLE* in = scratch;
      for (JDIMENSION x = 0; x < info.output_width; ++x, in += 4, out += 3) {
        unsigned c = in[0], m = in[1], yl = in[2], k = in[3];
        if (!inverted) c = 255 - c, m = 255 - m, yl = 255 - yl, k = 255 - k;
        out[0] = static_cast<JSAMPLE>((yl * k + 127) / 255);
        out[1] = static_cast<JSAMPLE>((m * k + 127) / 255);
        out[2] = static_cast<JSAMPLE>((c * k + 127) / 255);
      }
    } else {
      const JDIMENSION want = std::min<JDIMENSION>(kRowsPerCall, info.output_height - y);
      if (jpeg_read_scanlines(&info, rows + y, want) == 0) ERREXIT(&info, JERR_INPUT_EMPTY);
    }
    helper.Decoded(static_cast<int32_t>(info.output_scanline));
  }
  jpeg_finish_decompress(&info);
  return true;
}

// ---------------------------------------------------------------- encoding

// Collects the compressed bytes in a vector that grows as needed.
struct VectorDestination {
  jpeg_destination_mgr Pub;
  std::vector<uint8_t>* Out;
};

void InitDestination(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<VectorDestination*>(cinfo->dest);
  bool failed = false;
  try {
    d->Out->resize(1 << 16);
  } catch (...) {
    failed = true;
  }
  if (failed) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  d->Pub.next_output_byte = d->Out->data();
  d->Pub.free_in_buffer = d->Out->size();
}

boolean EmptyDestination(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<VectorDestination*>(cinfo->dest);
  const std::size_t used = d->Out->size();
  bool failed = false;
  try {
    d->Out->resize(used * 2);
  } catch (...) {
    failed = true;
  }
  if (failed) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
  d->Pub.next_output_byte = d->Out->data() + used;
  d->Pub.free_in_buffer = d->Out->size() - used;
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<VectorDestination*>(cinfo->dest);
  d->Out->resize(d->Out->size() - d->Pub.free_in_buffer);
}

struct Encoder {
  Session S;
  jpeg_compress_struct Info{};
  VectorDestination Dest{};
  bool Created = false;
  ~Encoder() {
    if (Created) jpeg_destroy_compress(&Info);
  }
};

// Compresses the bitmap's rows; rows of formats the library cannot take directly
// are widened to blue, green, red in Scratch first.
bool Encode(Encoder& e, const TBitmap& bitmap, int quality, std::vector<uint8_t>& out, JSAMPLE* scratch) {
  if (setjmp(e.S.Jump) != 0) return false;
  jpeg_compress_struct& info = e.Info;
  InitSession(e.S, reinterpret_cast<j_common_ptr>(&info));
  jpeg_create_compress(&info);
  e.Created = true;
  info.progress = &e.S.Progress;
  e.Dest.Pub.init_destination = &InitDestination;
  e.Dest.Pub.empty_output_buffer = &EmptyDestination;
  e.Dest.Pub.term_destination = &TermDestination;
  e.Dest.Out = &out;
  info.dest = &e.Dest.Pub;
  info.image_width = static_cast<JDIMENSION>(bitmap.GetWidth());
  info.image_height = static_cast<JDIMENSION>(bitmap.GetHeight());
  const TPixelFormat format = bitmap.GetPixelFormat();
  info.input_components = format == pf32bit ? 4 : 3;
  info.in_color_space = format == pf32bit ? JCS_EXT_BGRX : JCS_EXT_BGR;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    const auto y = static_cast<int32_t>(info.next_scanline);
    // The library only reads the rows it is given.
    JSAMPROW row = const_cast<JSAMPLE*>(bitmap.GetScanLine(y));
    if (format == pf4bit || format == pf15bit) {
      JSAMPLE* out = scratch;
      for (int32_t x = 0; x < bitmap.GetWidth(); ++x, out += 3) {
        TColor c;
        if (format == pf4bit) {
          c = StandardPalette16[row[x] & 15];
        } else {
          const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
          const auto widen = [](unsigned f) { return static_cast<uint8_t>((f << 3) | (f >> 2)); };
          c = RGBColor(widen((v >> 10) & 31), widen((v >> 5) & 31), widen(v & 31));
        }
        out[0] = GetBValue(c), out[1] = GetGValue(c), out[2] = GetRValue(c);
      }
      row = scratch;
    }
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  return true;
}

}  // namespace

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::LoadFromStream(TStream& Stream) {
  const int64_t size = Stream.GetSize() - Stream.GetPosition();
  if (size <= 0) Invalid("no data");
  std::vector<uint8_t> data;
  try {
    data.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Out of memory reading a JPEG image of " + std::to_string(size) + " bytes");
  }
  try {
    Stream.ReadBuffer(data.data(), size);
  } catch (const EStreamError&) {
    Invalid("the data is truncated");
  }
  Decoder d;
  if (!ReadHeader(d, data)) RaiseFailure(d.S);
  const int32_t width = static_cast<int32_t>(d.Info.image_width), height = static_cast<int32_t>(d.Info.image_height);
  CheckPixelLimit("JPEG image", width, height, GetMaxPixelCount());
  FData.swap(data);
  FWidth = width;
  FHeight = height;
}

void TJPEGImage::SaveToStream(TStream& Stream) const {
  if (FData.empty()) throw EInvalidGraphic("Cannot save an empty JPEG image");
  Stream.WriteBuffer(FData.data(), static_cast<int64_t>(FData.size()));
}

void TJPEGImage::Assign(const TPersistent* Source) {
  if (const auto* jpeg = dynamic_cast<const TJPEGImage*>(Source)) {
    if (jpeg == this) return;
    FData = jpeg->FData;
    FWidth = jpeg->FWidth;
    FHeight = jpeg->FHeight;
    FQuality = jpeg->FQuality;
    return;
  }
  const auto* bitmap = dynamic_cast<const TBitmap*>(Source);
  if (bitmap == nullptr) {
    TGraphic::Assign(Source);
    return;
  }
  if (bitmap->GetEmpty()) {
    FData.clear();
    FWidth = FHeight = 0;
    return;
  }
  std::vector<uint8_t> out;
  std::vector<JSAMPLE> scratch(static_cast<std::size_t>(bitmap->GetWidth()) * 3);
  Progress(psStarting, 0);
  {
    Encoder e;
    e.S.Report = [this](uint8_t percent) { Progress(psRunning, percent); };
    if (!Encode(e, *bitmap, FQuality, out, scratch.data())) RaiseFailure(e.S);
  }
  FData.swap(out);
  FWidth = bitmap->GetWidth();
  FHeight = bitmap->GetHeight();
  Progress(psEnding, 100);
}

struct TJPEGImage::TDecoding {
  Decoder D;
};

void TJPEGImage::Decode(TDecoding& Decoding, TBitmap& Bitmap, const TRowFollower& Follower) const {
  Decoder& d = Decoding.D;
  // Progress is reported to this image's handler; reporting does not change the image.
  auto* self = const_cast<TJPEGImage*>(this);
  const int32_t width = static_cast<int32_t>(d.Info.image_width);
  const int32_t height = static_cast<int32_t>(d.Info.image_height);
  CheckPixelLimit("JPEG image", width, height, GetMaxPixelCount());
  CheckPixelLimit("JPEG image", width, height, Bitmap.GetMaxPixelCount());
  self->Progress(psStarting, 0);
  TBitmap image;
  image.SetPixelFormat(pf24bit);
  std::vector<JSAMPROW> rows;
  std::vector<JSAMPLE> scratch;
  try {
    // The decoder writes every pixel; only the padding at the rows' ends is cleared here.
    image.SetSizeUnset(width, height);
    rows.resize(static_cast<std::size_t>(height));
    const std::size_t used = static_cast<std::size_t>(width) * 3;
    const std::size_t pad = static_cast<std::size_t>(image.GetRowStride()) - used;
    for (int32_t y = 0; y < height; ++y) {
      rows[static_cast<std::size_t>(y)] = image.GetScanLine(y);
      if (pad > 0) std::memset(image.GetScanLine(y) + used, 0, pad);
    }
    if (IsCmyk(d.Info)) scratch.resize(static_cast<std::size_t>(width) * 4);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Out of memory for a bitmap of " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels");
  }
  d.S.Report = [self](uint8_t percent) { self->Progress(psRunning, percent); };
  {
    TRowHelper helper(image, Follower);
    if (!DecodeRows(d, rows.data(), scratch.data(), helper)) RaiseFailure(d.S);
    helper.Finish();
  }
  Bitmap.TakePicture(image);
  self->Progress(psEnding, 100);
}

void TJPEGImage::AssignTo(TPersistent* Dest) const {
  auto* bitmap = dynamic_cast<TBitmap*>(Dest);
  if (bitmap == nullptr) {
    TGraphic::AssignTo(Dest);
    return;
  }
  if (FData.empty()) {
    TBitmap image;
    image.SetPixelFormat(pf24bit);
    bitmap->TakePicture(image);
    return;
  }
  TDecoding decoding;
  if (!ReadHeader(decoding.D, FData)) RaiseFailure(decoding.D.S);
  Decode(decoding, *bitmap, {});
}

void TJPEGImage::DecodeStream(TStream& Stream, TBitmap& Bitmap, const TRowFollower& Follower) {
  auto source = std::make_unique<StreamSource>();
  TDecoding decoding;
  source->Stream = &Stream;
  source->Owner = &decoding.D.S;
  if (!ReadHeader(decoding.D, *source)) RaiseFailure(decoding.D.S);
  Decode(decoding, Bitmap, Follower);
}

}  // namespace vrk
