// One "log_system.txt" line for a sound the game could not open, with its file and the cause,
// once per file for the run: a sound that fails on every play (a button's click, a looping
// effect, the title's music at each return to the title) is named once, not once per play.
// The sound stays silent; the play goes on.
//
//   <who>: not found: <file>                the file is not there
//   <who>: empty: <file>                    the file has no bytes
//   <who>: not a sound: <file>              the file is not a RIFF WAVE file
//   <who>: cannot decode: <file> (<why>)    a WAVE file the decoder refuses (a damaged or cut
//                                           format, no data, a codec it does not have)
//   <who>: cannot be loaded: <file>         the file decodes, but the sound could not be made
//                                           (longer than a sound in memory may be, no buffer);
//                                           a file refused by its size says so after it
//                                           ("(larger than any sound held in memory (...))")
//   <who>: no sound: <file> (<why>)         a WAVE file that opens but whose data decodes to
//                                           nothing (no frame, a stream cut before its first)
//   <who>: cut short: <file> (<why>)        a WAVE file whose data chunk holds less than it
//                                           declares: the part that is there plays
//
// The cause is found by opening the file again after the load failed, so that the loaders keep
// their plain result codes and a sound that loads costs nothing more. A streamed sound (the
// music) opens without decoding anything, so the last two causes are looked for once per file
// for the run after it opened (KestLogSilentSound).
#pragma once
#include <string>

void KestLogSoundFault(const char* who, const std::string& file);
// After a streamed sound opened: names it once for the run when it gives no sound or is cut.
void KestLogSilentSound(const char* who, const std::string& file);

// The line itself, "<who>: <cause>: <file>", for a sound that did not load. With `failed` false
// (a check asks before any play) the load is not known to have failed: empty when the file
// opens and the decoder takes it. The check and the effect lines' play name a sound with it.
std::string KestSoundFaultLine(const char* who, const std::string& file, bool failed = true);
