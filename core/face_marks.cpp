// KestTextForPerson (see face_marks.h).
#include "core/face_marks.h"

#include "platform/text.h"

// Ordinary characters gather between run and i and are converted together, when a face code
// interrupts them or at the end. The bytes 0x98 0x85 form the code 0x9885 and come out as （笑）.
std::string KestTextForPerson(std::string_view cp932) {
    std::string out;
    size_t run = 0;  // start of the characters not shown yet
    for (size_t i = 0; i < cp932.size();) {
        const size_t n = kp::SjisCharLen(cp932, i);
        const char* mark = nullptr;
        if (n == 2) {
            const auto code = static_cast<uint16_t>(static_cast<unsigned char>(cp932[i]) << 8 |
                                                    static_cast<unsigned char>(cp932[i + 1]));
            for (const KestScFaceMark& face : kKestScFaceMarks)
                if (face.code == code) mark = face.text;
        }
        if (mark != nullptr) {
            out += kp::SjisToUtf8Lossy(cp932.substr(run, i - run));
            out += mark;
            // The next run starts behind the code, so its two bytes never reach the converter.
            run = i + n;
        }
        i += n;
    }
    return out + kp::SjisToUtf8Lossy(cp932.substr(run));
}
