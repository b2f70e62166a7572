// Streamed sounds: loading, the operations of IKPcmBase and IKPcmStream, and the feeding job.
// The ring itself (start of playback, tick, refill, fill, play information) is in
// audio/pcm_stream_feed.cpp.
#include "audio/pcm_stream.h"

#include "audio/pcm_device_impl.h"
#include "core/root_job.h"

// ---- the job ----

void KestPcmStreamJob::OnAttachedToRoot() {
    if (stream_ != nullptr) stream_->StartPlayback();
}

void KestPcmStreamJob::OnFrame() {
    if (stream_ == nullptr || !stream_->Tick()) RemoveFromParent();
}

void KestPcmStreamJob::OnDetach() { StopPlayback(); }

void KestPcmStreamJob::StopPlayback() {
    if (stream_ != nullptr) stream_->StopPlayback();
    stream_ = nullptr;
}

// ---- the stream ----

KestPcmStream::KestPcmStream(KestPcmDevice* device) : device_(device) {}

KestPcmStream::~KestPcmStream() {
    Close();
    if (device_.get() != nullptr) device_->Unregister(this);
}

HRESULT KestPcmStream::Play(bool loop) { return PlayWithLoop(loop, -1); }

HRESULT KestPcmStream::Stop() {
    stopRequested_ = true;
    return S_OK;
}

HRESULT KestPcmStream::SetVolume(int32_t volume) {
    targetVolume_ = volume;
    return S_OK;
}

HRESULT KestPcmStream::SetFrequency(uint32_t hertz) { return buffer_ != nullptr ? buffer_->SetFrequency(hertz) : S_OK; }

HRESULT KestPcmStream::SetPan(int32_t pan) {
    pan_ = pan;
    if (buffer_ != nullptr) buffer_->SetPan(pan);
    return S_OK;
}

int32_t KestPcmStream::GetVolume() { return targetVolume_; }
bool KestPcmStream::IsPlaying() { return playing_; }

uint32_t KestPcmStream::GetFrequency() {
    DWORD hertz = 0;
    if (buffer_ == nullptr || FAILED(buffer_->GetFrequency(&hertz))) return 0;
    return hertz;
}

int32_t KestPcmStream::GetPan() { return pan_; }

HRESULT KestPcmStream::Load(IKStream* stream, IKPcmDecoder* given) {
    Close();
    decoder_ = KestPcmDecoderOrDefault(given);
    if (decoder_.get() == nullptr || stream == nullptr || decoder_->Open(stream) < 0) {
        decoder_.release();
        return E_FAIL;
    }
    opened_ = true;
    return S_OK;
}

HRESULT KestPcmStream::LoadFile(const char* name, IKPcmDecoder* decoder) { return KestLoadPcmFile(this, name, decoder); }

HRESULT KestPcmStream::Seek(uint32_t sampleFrame) {
    if (opened_) decoder_->Seek(sampleFrame);
    return S_OK;
}

HRESULT KestPcmStream::PlayWithLoop(bool loop, int32_t loopStart) {
    loop_ = loop;
    stopRequested_ = false;
    if (!opened_) return E_FAIL;
    // A job from an earlier Play must not feed this stream any more (two jobs would tick it
    // twice per timer message).
    if (job_.get() != nullptr) {
        job_->StopPlayback();
        job_->RemoveFromParent();
    }
    playing_ = true;
    if (loopStart == -1) {
        decoder_->SetLoopFromLabel(loop);
    } else {
        decoder_->SetLoop(loop, static_cast<uint32_t>(loopStart));
    }
    fadeState_ = kFadeIn;
    job_ = ref_ptr<KestPcmStreamJob>(new KestPcmStreamJob(this));
    job_->MarkPersistent();
    if (KestRootJob* root = device_->GetRootJob()) root->AddChild(job_.get(), 0);
    return S_OK;
}

HRESULT KestPcmStream::Close() {
    // The job may still sit in the root job until its next commit: it must not reach this
    // stream any more.
    if (job_.get() != nullptr) {
        job_->StopPlayback();
        if (job_->HasParent()) job_->RemoveFromParent();
        job_.release();
    }
    StopPlayback();
    if (decoder_.get() != nullptr) decoder_->Close();
    decoder_.release();
    if (buffer_ != nullptr) buffer_->Release();
    buffer_ = nullptr;
    opened_ = false;
    return S_OK;
}

HRESULT KestPcmStream::SetFadeTimes(uint32_t fadeInMs, uint32_t fadeOutMs) {
    fadeInTime_ = fadeInMs;
    fadeOutTime_ = fadeOutMs;
    return S_OK;
}

HRESULT KestPcmStream::SetFadeInTime(uint32_t ms) {
    fadeInTime_ = ms;
    return S_OK;
}

HRESULT KestPcmStream::SetFadeOutTime(uint32_t ms) {
    fadeOutTime_ = ms;
    return S_OK;
}

uint32_t KestPcmStream::GetLength() { return decoder_.get() != nullptr ? decoder_->GetLength() : 0; }
