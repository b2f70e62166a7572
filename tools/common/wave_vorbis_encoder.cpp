// Ogg Vorbis streams for fixtures through libvorbisenc, and their WAVE wrapping.
#include <vorbis/vorbisenc.h>


#include "tools/common/wave_writer.h"

namespace kestwave {

namespace {

// Encodes interleaved samples to an Ogg Vorbis stream in memory and can wrap such a stream in a
// WAVE file. VorbisEncode sends the three header packets first, then feeds the analysis in pieces
// of up to 1024 frames. Each piece passes from blocks to packets to pages, and Append copies
// finished pages to the result. An empty piece tells the encoder that the input is over.
void Append(Bytes& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

Bytes VorbisEncode(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate, float quality) {
    Bytes out;
    if (channels == 0) return out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    // Only the info structure exists at this point, so a refusal clears just that and returns the
    // empty result.
    if (vorbis_encode_init_vbr(&vi, channels, static_cast<long>(rate), quality) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x4B455354);  // a fixed serial number keeps fixtures repeatable
    ogg_packet header, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    // Flushing pushes the headers out even if they do not fill a page, so that audio starts on a
    // fresh page as Ogg Vorbis requires.
    ogg_page page;
    while (ogg_stream_flush(&os, &page) != 0) Append(out, page);

    const size_t frames = samples.size() / channels;
    size_t done = 0;
    bool eos = false;
    while (!eos) {
        // Reaches 0 once all frames are handed over, or on the first pass for empty input. The
        // zero-length write then marks the end and lets the encoder release its last blocks.
        const size_t n = std::min<size_t>(1024, frames - done);
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (size_t f = 0; f < n; ++f) {
                for (uint16_t c = 0; c < channels; ++c) {
                    // Scales to -1.0 up to just under 1.0: -32768 becomes -1.0 and 16384 becomes
                    // 0.5.
                    buffer[c][f] = samples[(done + f) * channels + c] / 32768.0f;
                }
            }
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        }
        // One write may complete no block or several, so this drains all that are ready. The
        // packets come from the bitrate manager, which is why vorbis_analysis gets no packet of
        // its own.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (!eos && ogg_stream_pageout(&os, &page) != 0) {
                    Append(out, page);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
        // Once the input has ended, whatever is still held in a partial page is flushed, and the
        // loop ends even if no page carried the end mark.
        if (n == 0 && !eos) {
            while (ogg_stream_flush(&os, &page) != 0) Append(out, page);
            eos = true;
        }
    }
    // Torn down in reverse order of set-up, since the block refers to the DSP state and that state
    // to the info.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

Bytes VorbisWave(const Bytes& ogg, uint16_t channels, uint32_t rate, uint64_t frames, uint16_t tag) {
    // 20000 bytes for 88200 frames at 44100 Hz give 10000 bytes per second. The product is taken
    // in 64 bits, and a frame count of 0 gives 0 instead of a division by zero.
    const uint32_t avg = frames ? static_cast<uint32_t>(ogg.size() * uint64_t{rate} / frames) : 0;
    return Writer().Add("fmt ", FmtVorbis(tag, channels, rate, avg)).Add("data", ogg).Build();
}

}  // namespace kestwave
