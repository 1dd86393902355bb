// The typed content of frames and the ID3v1 tag as the tool shows them (JSON and text lines).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "Tagmoor.h"
#include "Tagwell.h"

namespace tagwell::cli {

// Adds the decoded content of comment, lyrics, URL, picture, recording time, length and play
// counter frames to the frame's JSON object.
void AddFrameContent(TID3v2Tag& tag, int32_t index, nlohmann::ordered_json& frame);

// The content added by AddFrameContent as the tail of a text line (empty when there is none).
std::string FrameContentLine(const nlohmann::ordered_json& frame);

// The ID3v1 tag as JSON, or null when the file has none.
nlohmann::ordered_json ID3v1Json(const TID3v1Tag& tag);
void PrintID3v1(const TID3v1Tag& tag);

// A file name extension for a picture's MIME type ("jpg" for image/jpeg, "bin" when unknown).
std::string PictureExtension(const std::string& mimeType);

}  // namespace tagwell::cli
