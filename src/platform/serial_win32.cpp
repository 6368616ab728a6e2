#include "platform/serial_win32.h"

#include <cstdio>
#include <string>

#include "platform/serial.h"

namespace {

// How long an orderly close lets queued output leave before discarding it.
constexpr DWORD kDrainWaitMs = 100;

}  // namespace

std::string SerialPortName(int port) { return port == 2 ? "COM2" : "COM1"; }

// A COM port is no file to look at: its open says what it is.
bool SerialPathNoTerminal(const std::string&, std::string*) { return false; }

const char kSerialDeviceHelp[] = "use this port (COM7, \\\\.\\COM12; --list-ports shows them)";
const char kSerialPortOptionHelp[] = "serial port 1 (COM1) or 2 (COM2), as the argument";
const char kSerialPortArgumentHelp[] = "serial port 1 (COM1, the default) or 2 (COM2)";
const char kListPortsHelp[] = "list the COM ports, each with the device behind it";

std::string ErrorText(DWORD err) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, err, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out;
  if (n > 0 && text) {
    const int len =
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    out.resize(static_cast<size_t>(len));
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), out.data(), len, nullptr, nullptr);
    while (!out.empty() &&
           (out.back() == '\n' || out.back() == '\r' || out.back() == '.' || out.back() == ' '))
      out.pop_back();
  }
  if (text) LocalFree(text);
  char code[32];
  std::snprintf(code, sizeof code, "error %lu", static_cast<unsigned long>(err));
  return out.empty() ? code : out + " (" + code + ")";
}

std::wstring SerialDeviceName(const std::string& name) {
  std::wstring w;
  const int len =
      MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  w.resize(static_cast<size_t>(len));
  MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), w.data(), len);
  if (w.find_first_of(L"\\/:") == std::wstring::npos) w = L"\\\\.\\" + w;
  return w;
}

std::string SerialOpenReason(DWORD err) {
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_UNIT:
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED: return "not found";
    // A port another program has open: Windows answers "access denied".
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY: return "in use by another program";
    default: return ErrorText(err);
  }
}

COMMTIMEOUTS LinkReadTimeouts() {
  COMMTIMEOUTS t{};
  // A read ends when its buffer is full (kLinkReadBytes, a few ms of a busy
  // line) or when the line has been quiet kReadGapMs after a byte; on a
  // quiet line it waits for the first byte. Wine keeps neither "return at
  // the first byte" (MAXDWORD, MAXDWORD, n) nor a total time-out once some
  // bytes have come: only a full buffer or the gap end its reads.
  t.ReadIntervalTimeout = kReadGapMs;
  t.ReadTotalTimeoutMultiplier = 0;
  t.ReadTotalTimeoutConstant = 0;
  t.WriteTotalTimeoutMultiplier = 0;
  t.WriteTotalTimeoutConstant = 0;  // writes are waited for, and cancelled, by the caller
  return t;
}

std::string LineMismatch(const DCB& want, const DCB& got) {
  std::string out;
  auto check = [&](bool same, const char* what) {
    if (!same) out += (out.empty() ? "" : ", ") + std::string(what);
  };
  check(got.BaudRate == want.BaudRate, "speed");
  check(got.ByteSize == want.ByteSize, "data bits");
  check(got.Parity == want.Parity, "parity");
  check(got.StopBits == want.StopBits, "stop bits");
  // Flow control only: the levels of DTR and RTS are set apart, and wine
  // reads its control modes back from lines a pseudo-terminal has not.
  check(got.fOutxCtsFlow == want.fOutxCtsFlow && got.fOutxDsrFlow == want.fOutxDsrFlow,
        "handshake lines");
  check(got.fOutX == want.fOutX && got.fInX == want.fInX, "XON/XOFF");
  return out;
}

bool PortAnswers(HANDLE h, std::string* why) {
  DWORD errors = 0;
  COMSTAT st{};
  if (ClearCommError(h, &errors, &st)) return true;
  *why = ErrorText(GetLastError());
  return false;
}

namespace {

bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The claim's name: the device name without its \\.\ prefix, in capitals,
// so COM7, com7 and \\.\COM7 are one port.
std::wstring ClaimName(const std::wstring& device) {
  std::wstring n = device;
  if (n.rfind(L"\\\\.\\", 0) == 0) n = n.substr(4);
  for (wchar_t& c : n) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    if (c == L'\\') c = L'/';  // a backslash would name a namespace
  }
  return L"Global\\r94-serial-" + n;
}

}  // namespace

SerialPort SerialOpen(const std::string& name, std::string* reason) {
  const std::wstring device = SerialDeviceName(name);
  SerialPort port;
  // The claim first, so a port that another r94 program holds is left
  // exactly as that program set it.
  port.claim = CreateMutexW(nullptr, FALSE, ClaimName(device).c_str());
  if (!port.claim || GetLastError() == ERROR_ALREADY_EXISTS) {
    if (port.claim) CloseHandle(port.claim);
    *reason = "in use by another program";
    return SerialPort{};
  }
  // No sharing: the port is ours alone, as long as the handle is open.
  const HANDLE h = CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    *reason = SerialOpenReason(GetLastError());
    CloseHandle(port.claim);
    return SerialPort{};
  }
  auto fail = [&](const std::string& why) {
    CloseHandle(h);
    CloseHandle(port.claim);
    *reason = why;
    return SerialPort{};
  };
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(h, &dcb)) return fail("not a serial port");
  dcb.BaudRate = CBR_115200;
  dcb.ByteSize = 8;
  dcb.Parity = EVENPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  // Received parity errors are not checked: such a byte is passed on as it
  // came, and the frame's checksum decides.
  dcb.fParity = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fAbortOnError = FALSE;
  // The controller's cable uses no handshake lines.
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fTXContinueOnXoff = TRUE;
  if (!SetCommState(h, &dcb)) {
    const DWORD err = GetLastError();
    // Under wine a port is a Linux tty, and the one kind that refuses even
    // parity is a pseudo-terminal opened again, which has no wire to keep
    // parity on. Anywhere else a port must take the line as it is.
    dcb.Parity = NOPARITY;
    if (err != ERROR_INVALID_PARAMETER || !UnderWine() || !SetCommState(h, &dcb))
      return fail("line settings: " + ErrorText(err));
  }
  // A driver may accept settings it does not keep (even parity, say): what
  // the port has now must be what the link needs.
  DCB got{};
  got.DCBlength = sizeof got;
  if (!GetCommState(h, &got)) return fail("line settings: " + ErrorText(GetLastError()));
  std::string differs = LineMismatch(dcb, got);
  // Under wine again: a pseudo-terminal takes even parity and then has none.
  if (differs == "parity" && got.Parity == NOPARITY && UnderWine()) differs.clear();
  if (!differs.empty()) return fail("the port did not take the line settings (" + differs + ")");
  // Drivers raise DTR on open whatever the DCB said until it was set; a
  // port without modem lines cannot lower them, and needs none.
  EscapeCommFunction(h, CLRDTR);
  EscapeCommFunction(h, CLRRTS);
  COMMTIMEOUTS t = LinkReadTimeouts();
  if (!SetCommTimeouts(h, &t)) return fail("time-outs: " + ErrorText(GetLastError()));
  SetupComm(h, 4096, 4096);
  PurgeComm(h, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
  port.io = h;
  return port;
}

void SerialClose(SerialPort* port, bool drain) {
  const HANDLE h = port->io;
  const HANDLE claim = port->claim;
  *port = SerialPort{};
  if (h == INVALID_HANDLE_VALUE) {
    if (claim) CloseHandle(claim);
    return;
  }
  COMSTAT st{};
  DWORD errors = 0;
  bool queued = true;
  if (drain) {
    for (DWORD waited = 0; waited < kDrainWaitMs; waited += 5) {
      if (!ClearCommError(h, &errors, &st) || st.cbOutQue == 0) {
        queued = false;
        break;
      }
      Sleep(5);
    }
  }
  // Output the port could not take in time would make CloseHandle wait.
  if (queued) PurgeComm(h, PURGE_TXABORT | PURGE_TXCLEAR);
  PurgeComm(h, PURGE_RXABORT | PURGE_RXCLEAR);
  CloseHandle(h);
  CloseHandle(claim);  // only now may another program take the port
}
