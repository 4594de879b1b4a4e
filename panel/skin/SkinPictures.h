#pragma once
// Decoding a skin's pictures together, ahead of the skin pass.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ui/Graphics.h"

using SkinPictureDecoder = std::function<std::shared_ptr<const ui::TGraphicData>(const std::wstring&)>;

// Decodes each file with decode on a few threads and hands the pictures back
// in the order of files. A file whose decoding fails for any reason (a
// corrupt file, a picture too large for memory) is null; the others are not
// affected.
std::vector<std::shared_ptr<const ui::TGraphicData>> DecodeSkinPictures(const std::vector<std::wstring>& files,
                                                                        const SkinPictureDecoder& decode);

// The same decoding started ahead, on threads of its own, while the caller
// goes on with other work; Take hands the pictures over. The threads end with
// Take or with the object.
class SkinPictureDecode {
 public:
  // workers: the number of threads started; the caller of Take helps with
  // what is left then.
  SkinPictureDecode(std::vector<std::wstring> files, SkinPictureDecoder decode, unsigned workers);
  ~SkinPictureDecode();
  SkinPictureDecode(const SkinPictureDecode&) = delete;
  SkinPictureDecode& operator=(const SkinPictureDecode&) = delete;

  // The pictures of files, in their order, as DecodeSkinPictures gives them:
  // each file decoded ahead is taken (waiting for a decode still running,
  // never decoding it twice); a file not among them is decoded now.
  std::vector<std::shared_ptr<const ui::TGraphicData>> Take(const std::vector<std::wstring>& files);

 private:
  void Work();
  void Finish();

  const std::vector<std::wstring> m_files;
  const SkinPictureDecoder m_decode;
  std::vector<std::shared_ptr<const ui::TGraphicData>> m_decoded;
  std::atomic<size_t> m_next{0};
  std::vector<std::thread> m_workers;
};

// The threads a decode the caller waits for uses, the caller's own included
// (at most four).
unsigned SkinDecodeThreads();
