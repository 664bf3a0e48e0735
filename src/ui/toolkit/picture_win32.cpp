#include <windows.h>
#include <ole2.h>
#include <olectl.h>

#include "ui/toolkit/native_win32.h"

namespace kestrum::ui {
namespace {

// The program's picture `image` (an RCDATA resource named by its file name),
// decoded by the system's picture loader into a bitmap of our own; null when
// it cannot be had.
HBITMAP LoadPicture(const char* image) {
  HRSRC found = FindResourceA(nullptr, image, MAKEINTRESOURCEA(10));  // RT_RCDATA
  if (found == nullptr) return nullptr;
  const DWORD size = SizeofResource(nullptr, found);
  const void* data = LockResource(LoadResource(nullptr, found));
  if (data == nullptr || size == 0) return nullptr;
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
  if (copy == nullptr) return nullptr;
  CopyMemory(GlobalLock(copy), data, size);
  GlobalUnlock(copy);
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(copy, TRUE, &stream))) {
    GlobalFree(copy);
    return nullptr;
  }
  IPicture* picture = nullptr;
  HBITMAP bitmap = nullptr;
  if (SUCCEEDED(OleLoadPicture(stream, static_cast<LONG>(size), FALSE, IID_IPicture,
                               reinterpret_cast<void**>(&picture)))) {
    OLE_HANDLE handle = 0;
    if (SUCCEEDED(picture->get_Handle(&handle))) {
      // The picture owns its bitmap; the control gets a copy that outlives it.
      bitmap = static_cast<HBITMAP>(CopyImage(reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(handle)), IMAGE_BITMAP,
                                              0, 0, LR_CREATEDIBSECTION));
    }
    picture->Release();
  }
  stream->Release();
  return bitmap;
}

}  // namespace

TPicture::TPicture(TContainer& parent, const char* name, const char* image, TRect bounds)
    : TControl(win32::CreateChild(parent, "STATIC", name, "", SS_BITMAP | SS_CENTERIMAGE | SS_NOTIFY, bounds)) {
  if (HBITMAP bitmap = LoadPicture(image)) {
    native_->Owned = bitmap;
    SendMessageA(native_->Handle, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    // The control keeps its designed size, the picture centred in it.
    SetWindowPos(native_->Handle, nullptr, 0, 0, bounds.Width, bounds.Height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The pointing hand over the picture, when asked for.
  win32::AddHook(native_->Handle, win32::kControlHook,
                 [native = native_.get()](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
                   if (message != WM_SETCURSOR || !native->PointingHand) return std::nullopt;
                   SetCursor(LoadCursorA(nullptr, IDC_HAND));
                   return TRUE;
                 });
  native_->OnCommand = [this](WORD code) {
    if (code == STN_CLICKED && OnClick) OnClick();
  };
}

TSize TPicture::PictureSize() const {
  BITMAP bitmap{};
  if (native_->Owned == nullptr || GetObjectA(native_->Owned, sizeof(bitmap), &bitmap) == 0) return {};
  return {bitmap.bmWidth, bitmap.bmHeight};
}

void TPicture::SetPointingHand() { native_->PointingHand = true; }
bool TPicture::PointingHand() const { return native_->PointingHand; }

// The notification that the user's click sends, through the window's procedure.
void TPicture::Click() { win32::Notify(native_->Handle, STN_CLICKED); }

}  // namespace kestrum::ui
