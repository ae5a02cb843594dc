#pragma once

namespace corvane::conversion {

// Why a conversion made no MP3 file, for callers to branch on; the diagnostic lines say the same
// in words. None when the MP3 file was written.
enum class ConversionFailure {
    None,
    OpenFailed,    // the WAV file cannot be opened ("Unable to open file")
    BadHeader,     // shorter than its 44-byte header ("Invalid Header")
    BadChannels,   // not 1 or 2 channels ("More than 2 channels", "No audio channels")
    BadSampleRate, // not 32,000, 44,100 or 48,000 Hz ("invalid samplerate")
    BadBitrate,    // not in the table, or not encodable at this rate ("invalid bitrate")
    SameFile,      // the MP3 path names the WAV file
    CreateFailed,  // the MP3 file cannot be created ("Could not create ...")
    ReadFailed,    // reading the WAV file failed midway ("Unable to read the WAV file")
    WriteFailed,   // writing the MP3 file failed ("Unable to write the MP3 file")
};

} // namespace corvane::conversion
