// The codec family's calls: drivers, conversion streams, headers and the fault switches
// (see platform/acm.h).
#include "platform/acm.h"

#include <algorithm>
#include <set>
#include "platform/acm_internal.h"

// Runs audio conversions through handles: a driver id is added and opened as a driver, and a
// stream opened on that driver, or on null, owns the converter that does the work. One
// process-wide state holds the live handles, the fault switches and the work totals, and calls
// look a handle up there before reading it. An id can be removed only after its drivers are
// closed, while a stream does not refer to its driver and can outlive it.
struct kp::AcmDriverEntry {
    const char* name;
};

struct kp::KpAcmDriverIdObject {
    kp::ACMDRIVERPROC proc;
};
struct kp::KpAcmDriverObject {
    KpAcmDriverIdObject* id;
};
struct kp::KpAcmStreamObject {
    std::unique_ptr<kp::detail::AcmConverter> converter;
    // Kept here so that acmStreamSize can match its fault mask without the driver, which may be
    // closed by then.
    uint32_t driverMask;  // kAcmLocal or kAcmSystem
};

namespace kp {
using namespace detail;

namespace {

const AcmDriverEntry kVorbisEntry{"vorbis"};

struct AcmState {
    AcmFaults faults;
    uint32_t converts = 0;  // acmStreamConvert calls since the switches were set
    AcmWork work;
    std::set<HACMDRIVERID> ids;
    std::set<HACMDRIVER> drivers;
    std::set<HACMSTREAM> streams;
};
AcmState& A() {
    static AcmState state;
    return state;
}

// Only the pointer value is looked up, so a closed handle is refused without being dereferenced.
bool LiveDriver(HACMDRIVER d) { return d && A().drivers.count(d); }
bool LiveStream(HACMSTREAM s) { return s && A().streams.count(s); }
uint32_t MaskOf(HACMDRIVER d) { return d ? kAcmLocal : kAcmSystem; }

// The converter a driver offers for src: the system one IMA ADPCM, the local one Vorbis.
std::unique_ptr<AcmConverter> ConverterFor(HACMDRIVER driver, const WAVEFORMATEX* src) {
    return driver ? MakeVorbisConverter(src) : MakeImaConverter(src);
}

// nAvgBytesPerSec and cbSize are not compared, so a PCM format that differs only there still
// passes.
bool SameFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b) {
    return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec &&
           a.wBitsPerSample == b.wBitsPerSample && a.nBlockAlign == b.nBlockAlign;
}

}  // namespace

ACMDRIVERPROC AcmBuiltinVorbisDriver() { return &kVorbisEntry; }

void SetAcmFaults(const AcmFaults& faults) {
    A().faults = faults;
    // Restarts the count so that convertFailsAt is relative to this call; the work totals stay.
    A().converts = 0;
}

AcmWork AcmWorkDone() { return A().work; }

MMRESULT acmFormatSuggest(HACMDRIVER driver, const WAVEFORMATEX* src, WAVEFORMATEX* dst, DWORD dstSize, DWORD flags) {
    if (driver && !LiveDriver(driver)) return MMSYSERR_INVALHANDLE;
    // 16 bytes cover the WAVEFORMATEX fields before cbSize, enough for PCM; at that size the copy
    // below leaves cbSize unwritten.
    if (!src || !dst || dstSize < 16) return MMSYSERR_INVALPARAM;
    if (A().faults.suggest & MaskOf(driver)) return MMSYSERR_ERROR;
    // Without the flag, dst is pure output and its tag is not read.
    if ((flags & ACM_FORMATSUGGESTF_WFORMATTAG) && dst->wFormatTag != WAVE_FORMAT_PCM) return ACMERR_NOTPOSSIBLE;
    // Builds a converter just to learn whether the driver accepts src, then drops it.
    if (!ConverterFor(driver, src)) return ACMERR_NOTPOSSIBLE;
    const WAVEFORMATEX pcm = Pcm16For(*src);
    std::memcpy(dst, &pcm, std::min<DWORD>(dstSize, sizeof pcm));
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamOpen(HACMSTREAM* stream, HACMDRIVER driver, const WAVEFORMATEX* src, const WAVEFORMATEX* dst,
                       void* filter, uintptr_t callback, uintptr_t instance, DWORD flags) {
    if (!stream) return MMSYSERR_INVALPARAM;
    *stream = nullptr;
    // The out handle is already null here, so any failure from here on leaves the caller with
    // null.
    if (driver && !LiveDriver(driver)) return MMSYSERR_INVALHANDLE;
    if (!src || !dst || filter || callback) return MMSYSERR_INVALPARAM;
    if (A().faults.open & MaskOf(driver)) return MMSYSERR_ERROR;
    auto converter = ConverterFor(driver, src);
    if (!converter || !SameFormat(*dst, Pcm16For(*src))) return ACMERR_NOTPOSSIBLE;
    auto* s = new KpAcmStreamObject{std::move(converter), MaskOf(driver)};
    A().streams.insert(s);
    *stream = s;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamSize(HACMSTREAM stream, DWORD input, DWORD* output, DWORD flags) {
    if (!LiveStream(stream)) return MMSYSERR_INVALHANDLE;
    if (!output || (flags & ~ACM_STREAMSIZEF_DESTINATION)) return MMSYSERR_INVALPARAM;
    if (A().faults.size & stream->driverMask) return MMSYSERR_ERROR;
    return stream->converter->Size(input, output, (flags & ACM_STREAMSIZEF_DESTINATION) != 0);
}

MMRESULT acmStreamPrepareHeader(HACMSTREAM stream, ACMSTREAMHEADER* h, DWORD flags) {
    if (!LiveStream(stream)) return MMSYSERR_INVALHANDLE;
    // A null buffer is accepted with a zero length, as when a drain call has no input.
    if (!h || h->cbStruct < sizeof(ACMSTREAMHEADER) || (h->cbSrcLength && !h->pbSrc) || (h->cbDstLength && !h->pbDst)) {
        return MMSYSERR_INVALPARAM;
    }
    h->fdwStatus |= ACMSTREAMHEADER_STATUSF_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamConvert(HACMSTREAM stream, ACMSTREAMHEADER* h, DWORD flags) {
    if (!LiveStream(stream)) return MMSYSERR_INVALHANDLE;
    if (!h || h->cbStruct < sizeof(ACMSTREAMHEADER)) return MMSYSERR_INVALPARAM;
    if (!(h->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)) return ACMERR_UNPREPARED;
    AcmState& a = A();
    // Counts only while a failure is armed, and only calls that passed the checks above. With
    // convertFailsAt 3, two calls run, the third fails with the header untouched, and the switch
    // clears itself so that later calls run again.
    if (a.faults.convertFailsAt && ++a.converts == a.faults.convertFailsAt) {
        a.faults.convertFailsAt = 0;
        return MMSYSERR_ERROR;
    }
    // Checked again because the caller can change pointers and lengths after preparing the header.
    if ((h->cbSrcLength && !h->pbSrc) || (h->cbDstLength && !h->pbDst)) return MMSYSERR_INVALPARAM;
    h->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_DONE;
    const MMRESULT r = stream->converter->Convert(*h, (flags & ACM_STREAMCONVERTF_END) != 0);
    // Both used lengths are added whatever r is, so a converter has to set them even when it
    // fails.
    a.work.sourceBytes += h->cbSrcLengthUsed;
    a.work.outputBytes += h->cbDstLengthUsed;
    h->fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
    return r;
}

MMRESULT acmStreamUnprepareHeader(HACMSTREAM stream, ACMSTREAMHEADER* h, DWORD flags) {
    if (!LiveStream(stream)) return MMSYSERR_INVALHANDLE;
    if (!h) return MMSYSERR_INVALPARAM;
    if (!(h->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)) return ACMERR_UNPREPARED;
    h->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamReset(HACMSTREAM stream, DWORD flags) {
    if (!LiveStream(stream)) return MMSYSERR_INVALHANDLE;
    stream->converter->Reset();
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamClose(HACMSTREAM stream, DWORD flags) {
    if (!LiveStream(stream)) return MMSYSERR_INVALHANDLE;
    // Leaves the set before the delete, so later calls with this handle get MMSYSERR_INVALHANDLE.
    A().streams.erase(stream);
    delete stream;
    return MMSYSERR_NOERROR;
}

MMRESULT acmDriverAdd(HACMDRIVERID* id, HMODULE module, ACMDRIVERPROC proc, DWORD priority, DWORD flags) {
    if (!id) return MMSYSERR_INVALPARAM;
    *id = nullptr;
    // The procedure is recognised by its address: nothing but the pointer from
    // AcmBuiltinVorbisDriver is accepted. Module and priority are not used.
    if ((flags & ACM_DRIVERADDF_FUNCTION) != ACM_DRIVERADDF_FUNCTION || proc != &kVorbisEntry) {
        return MMSYSERR_INVALPARAM;
    }
    if (A().faults.noLocalDriver) return MMSYSERR_ERROR;
    auto* made = new KpAcmDriverIdObject{proc};
    A().ids.insert(made);
    *id = made;
    return MMSYSERR_NOERROR;
}

MMRESULT acmDriverOpen(HACMDRIVER* driver, HACMDRIVERID id, DWORD flags) {
    if (!driver) return MMSYSERR_INVALPARAM;
    *driver = nullptr;
    if (!id || !A().ids.count(id)) return MMSYSERR_INVALHANDLE;
    auto* made = new KpAcmDriverObject{id};
    A().drivers.insert(made);
    *driver = made;
    return MMSYSERR_NOERROR;
}

MMRESULT acmDriverClose(HACMDRIVER driver, DWORD flags) {
    if (!LiveDriver(driver)) return MMSYSERR_INVALHANDLE;
    A().drivers.erase(driver);
    delete driver;
    return MMSYSERR_NOERROR;
}

MMRESULT acmDriverRemove(HACMDRIVERID id, DWORD flags) {
    if (!id || !A().ids.count(id)) return MMSYSERR_INVALHANDLE;
    // One id can be opened several times, and each driver points back to it, so a single open
    // driver is enough to refuse the removal.
    for (HACMDRIVER d : A().drivers) {
        if (d->id == id) return ACMERR_BUSY;
    }
    A().ids.erase(id);
    delete id;
    return MMSYSERR_NOERROR;
}

}  // namespace kp
