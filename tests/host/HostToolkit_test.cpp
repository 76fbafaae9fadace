/*
 * Tests the host toolkit without the plug-in. Host functions found among the program's own exports
 * pass bytes and data records to the sink registered for a host context. Log text is fetched and
 * split into lines with levels. The module-info, command and library loaders are driven by
 * in-process functions shaped like the plug-in's exports. TFakeLog and TFakeInfo keep their state
 * in static members, so each test sets that state before it calls anything.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "HostFunctions.h"
#include "HostTestSupport.h"
#include "HostWindow.h"
#include "LogFetch.h"
#include "ModuleInfo.h"
#include "moxShared/Public/Common/moxParamLstWrap.h"
#include "moxShared/Public/Common/moxVarConvert.h"
#include "platform/Library.h"

namespace {

using host_test::TRecordingSink;

// Registers a sink for the duration of a test.
class TScopedSink {
 public:
  // Registers on construction and unregisters on destruction, so the sink goes away even when an
  // ASSERT ends the test early; copying is deleted because a copy would unregister the same
  // context a second time.
  TScopedSink(int32_t hostContext, host::IHostSink* sink) : FContext(hostContext) {
    host::RegisterHostSink(hostContext, sink);
  }
  ~TScopedSink() { host::UnregisterHostSink(FContext); }
  TScopedSink(const TScopedSink&) = delete;
  TScopedSink& operator=(const TScopedSink&) = delete;

 private:
  int32_t FContext;
};

// Builds a data record the way the plug-in delivers one: a list interface
// reference in OutData, the raw text in InData.
class TDeliveredList {
 public:
  // FList is declared before FWrap, so the list already exists when the wrap takes its address;
  // the destructor releases the wrap through Destroy, not delete.
  TDeliveredList() : FWrap(new TmoxParamsListWrap(&FList, true)) {}
  ~TDeliveredList() { FWrap->Destroy(); }
  TDeliveredList(const TDeliveredList&) = delete;
  TDeliveredList& operator=(const TDeliveredList&) = delete;

  TmoxParamsList& List() { return FList; }
  std::string RawText;

  // InData is filled only when RawText is not empty, so an empty text leaves the slot as
  // MakeCallRecord made it. The record refers to this object's members and is valid only while the
  // object lives.
  TPluginCallRec Record() {
    TPluginCallRec record = host::MakeCallRecord(0);
    record.Flags = 1;
    if (!RawText.empty()) {
      host::SetSlotText(record.InData, RawText.data(), static_cast<int32_t>(RawText.size()));
    }
    host::SetSlotList(record.OutData, FWrap->GetIntfRef());
    return record;
  }

 private:
  TmoxParamsList FList;
  TmoxParamsListWrap* FWrap;
};

using TSendDataEx = THarvexSendDataEx;

// Looks the host function up among the program's own exports, as the plug-in would find it; null
// when the program does not export that name.
TSendDataEx ProgramSendDataEx() {
  return reinterpret_cast<TSendDataEx>(
      platform::FindExport(platform::ProgramModule(), "Harvex_SendDataEx"));
}

// Each name in kHostFunctionNames must resolve in the program module, and a failure reports the
// name that is missing.
TEST(HostFunctions, AreExportedByTheProgramUnderTheirNames) {
  for (const char* name : host::kHostFunctionNames) {
    EXPECT_NE(platform::FindExport(platform::ProgramModule(), name), nullptr) << name;
  }
}

// Context 41 has the sink and context 42 has none. The first call returns the 4 bytes it handed
// on, the second returns -1 and reaches no sink, and the sink records 3 as the client of the one
// call it saw.
TEST(HostFunctions, SendDataExHandsBytesToTheSinkOfTheContext) {
  TRecordingSink sink;
  TScopedSink scoped(41, &sink);
  const uint8_t bytes[] = {0x03, 0x00, 0x00, 0x16};
  TSendDataEx send = ProgramSendDataEx();
  ASSERT_NE(send, nullptr);
  EXPECT_EQ(send(41, 3, 4, 0, kSendBytes, const_cast<uint8_t*>(bytes), 0), 4);
  EXPECT_EQ(send(42, 3, 4, 0, kSendBytes, const_cast<uint8_t*>(bytes), 0), -1);
  ASSERT_EQ(sink.Bytes().size(), 1u);
  EXPECT_EQ(sink.Bytes()[0], std::vector<uint8_t>(bytes, bytes + 4));
  EXPECT_EQ(sink.Clients(), std::vector<int32_t>{3});
}

// Each call is refused with -1 before it reaches the sink: a negative length, a length with a null
// pointer, the unknown kind 0x42, a data record with no record, and a record whose Size is not the
// one MakeCallRecord sets.
TEST(HostFunctions, SendDataExRefusesNonsense) {
  TRecordingSink sink;
  TScopedSink scoped(43, &sink);
  uint8_t byte = 0;
  EXPECT_EQ(host::DispatchSendData(43, 0, -1, kSendBytes, &byte), -1);
  EXPECT_EQ(host::DispatchSendData(43, 0, 5, kSendBytes, nullptr), -1);
  EXPECT_EQ(host::DispatchSendData(43, 0, 1, 0x42, &byte), -1);
  EXPECT_EQ(host::DispatchSendData(43, 0, 0, kSendDataRecord, nullptr), -1);
  TPluginCallRec wrongSize = host::MakeCallRecord(0);
  wrongSize.Size = 100;
  EXPECT_EQ(host::DispatchSendData(43, 0, 0, kSendDataRecord, &wrongSize), -1);
  EXPECT_TRUE(sink.Bytes().empty());
  EXPECT_TRUE(sink.Records().empty());
}

// After unregistering, the context answers -1 just like a context that was never registered, and
// the old sink is not called.
TEST(HostFunctions, UnregisteredContextIsNotCalledAnyMore) {
  TRecordingSink sink;
  uint8_t byte = 1;
  host::RegisterHostSink(44, &sink);
  host::UnregisterHostSink(44);
  EXPECT_EQ(host::DispatchSendData(44, 0, 1, kSendBytes, &byte), -1);
  EXPECT_TRUE(sink.Bytes().empty());
}

// An exception from the sink does not leave DispatchSendData; the caller gets -3 instead.
TEST(HostFunctions, AFailingSinkGivesMinusThree) {
  class TThrowingSink : public host::IHostSink {
   public:
    int32_t SendBytes(int32_t, const uint8_t*, size_t) override {
      throw std::runtime_error("channel closed");
    }
    void DeliverRecord(int32_t, host::TDataRecord) override {}
  } sink;
  TScopedSink scoped(45, &sink);
  uint8_t byte = 1;
  EXPECT_EQ(host::DispatchSendData(45, 0, 1, kSendBytes, &byte), -3);
}

// The engines' threads deliver side by side: a sink held up in one call does not
// hold up another, and unregistering waits until the held call has ended.
TEST(HostFunctions, CallsRunSideBySideAndUnregisteringWaitsForThem) {
  constexpr uint32_t kBound = 10000;
  class TGateSink : public TRecordingSink {
   public:
    int32_t SendBytes(int32_t clientId, const uint8_t* data, size_t length) override {
      // Only client 1 blocks: it sets Entered, then waits up to the bound for Release before it
      // records. Client 2 passes straight through.
      if (clientId == 1) {
        platform::SetEvent(Entered);
        platform::WaitForAny(&Release, 1, kBound);
        Ended = true;
      }
      return TRecordingSink::SendBytes(clientId, data, length);
    }
    platform::Handle Entered = platform::CreateManualResetEvent(false);
    platform::Handle Release = platform::CreateManualResetEvent(false);
    std::atomic<bool> Ended{false};
  } sink;
  // Registered without TScopedSink because the test unregisters the sink itself, on a thread of
  // its own.
  host::RegisterHostSink(46, &sink);
  uint8_t byte = 7;
  host_test::TFunctionThread held([&] { host::DispatchSendData(46, 1, 1, kSendBytes, &byte); });
  // The held call is already inside the sink before the second call starts, so the second call
  // returning 1 shows that calls to one context are not serialized.
  ASSERT_EQ(platform::WaitForAny(&sink.Entered, 1, kBound), 0);
  const platform::Handle passed = platform::CreateManualResetEvent(false);
  host_test::TFunctionThread other([&] {
    if (host::DispatchSendData(46, 2, 1, kSendBytes, &byte) == 1) platform::SetEvent(passed);
  });
  EXPECT_EQ(platform::WaitForAny(&passed, 1, kBound / 2), 0) << "held up by another call";
  std::atomic<bool> unregistered{false};
  // Unregistering runs on its own thread because it is expected to block until the held call has
  // left the sink.
  host_test::TFunctionThread unregister([&] {
    host::UnregisterHostSink(46);
    unregistered = true;
  });
  // The one time-bound check: 100 ms in which a wrong unregister would return.
  EXPECT_EQ(platform::WaitForAny(&sink.Release, 1, 100), platform::kWaitTimeout);
  EXPECT_FALSE(unregistered) << "the sink went while a call was still in it";
  // Releasing the held call lets the unregister finish. Ended is set before the held call returns,
  // so it must be true once the unregister has returned.
  platform::SetEvent(sink.Release);
  unregister.WaitFor();
  EXPECT_TRUE(sink.Ended);
  // Context 46 is gone now, so a new call is refused.
  EXPECT_EQ(host::DispatchSendData(46, 2, 1, kSendBytes, &byte), -1);
  held.WaitFor();
  other.WaitFor();
  // The events are closed only after all three threads have been joined, because those threads
  // wait on them or set them.
  for (platform::Handle event : {passed, sink.Entered, sink.Release}) platform::CloseEvent(event);
}

// Reuses context 46, which is free again after the test above. The record holds three entries:
// AREA, VALUE and the row break added after them. The checks run after the TDeliveredList scope
// has ended, so the values must have been copied.
TEST(HostFunctions, DataRecordIsCopiedWithItsValuesRowsAndRawText) {
  TRecordingSink sink;
  TScopedSink scoped(46, &sink);
  {
    TDeliveredList delivered;
    delivered.List().Add("AREA", TVariant::OfI4(132));
    delivered.List().Add("VALUE", TVariant::OfAnsi("12.5"));
    delivered.List().NewRow();
    delivered.RawText = "raw";
    TPluginCallRec record = delivered.Record();
    EXPECT_EQ(ProgramSendDataEx()(46, 9, 0, 0, kSendDataRecord, &record, 0), 0);
  }  // the plug-in's list is gone: the host keeps its copy
  ASSERT_EQ(sink.Records().size(), 1u);
  const host::TDataRecord record = sink.Records()[0];
  ASSERT_EQ(record.Values.size(), 3u);
  EXPECT_EQ(record.Values[0].Name, "AREA");
  EXPECT_EQ(record.Values[0].Value, TVariant::OfI4(132));
  ASSERT_NE(record.Find("VALUE"), nullptr);
  EXPECT_EQ(VarToAnsi(*record.Find("VALUE")), "12.5");
  EXPECT_TRUE(record.Values[2].NewRow);
  EXPECT_EQ(record.RawText, "raw");
  EXPECT_EQ(sink.Clients(), std::vector<int32_t>{9});
}

// A record straight from MakeCallRecord has neither slot filled and reads as an empty record. A
// null record throws invalid_argument instead.
TEST(HostFunctions, DataRecordWithoutRawTextOrListIsEmpty) {
  TPluginCallRec record = host::MakeCallRecord(0);
  const host::TDataRecord empty = host::ReadDataRecord(&record);
  EXPECT_TRUE(empty.Values.empty());
  EXPECT_TRUE(empty.RawText.empty());
  EXPECT_THROW(host::ReadDataRecord(nullptr), std::invalid_argument);
}

// Lines end at CR LF, and the empty line between them is dropped. A leading level byte is taken
// off as the level: 01 gives Error and 03 gives Information. Byte 09 is not a level byte, so that
// line keeps it in its text and its level is Unknown.
TEST(LogText, LinesAreSplitAndTheirLevelByteRead) {
  const std::vector<host::TLogLine> lines = host::SplitLogText(
      "\x01"
      "Simatic. failed\r\n\r\n\x03"
      "done x2\r\n\x09odd\r\n");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].Level, host::TLogLevel::Error);
  EXPECT_EQ(lines[0].Text, "Simatic. failed");
  EXPECT_EQ(lines[1].Level, host::TLogLevel::Information);
  EXPECT_EQ(lines[1].Text, "done x2");
  EXPECT_EQ(lines[2].Level, host::TLogLevel::Unknown);
  EXPECT_EQ(lines[2].Text, "\x09odd");
  EXPECT_TRUE(host::SplitLogText("").empty());
}

// A stand-in for the plug-in's GetLogEx that holds a text and records the
// capacities it was offered.
struct TFakeLog {
  static inline std::string Text;
  static inline std::vector<int32_t> Capacities;
  static inline uintptr_t ReportedSize = 0;  // when not 0, reported instead of the size

  // Reports the text's size in OutData on every call. It copies only when the offered capacity
  // holds the whole text. A capacity of zero discards the text just as an empty text does, and a
  // successful copy also empties it, so a second fetch finds nothing.
  static int32_t MOX_STDCALL_EXPORT GetLogEx(TPluginCallRec* record) {
    Capacities.push_back(record->InData.Length);
    record->OutData.Kind = kSlotCount;
    record->OutData.Ptr = ReportedSize != 0 ? ReportedSize : Text.size();
    if (Text.empty() || record->InData.Length == 0) {
      Text.clear();
      return 0;
    }
    if (static_cast<size_t>(record->InData.Length) < Text.size()) return 0;
    std::copy(Text.begin(), Text.end(), host::PointerOf<char>(record->InData.Ptr));
    const auto copied = static_cast<int32_t>(Text.size());
    Text.clear();
    return copied;
  }

  // The static members outlive each test, so every test starts by calling Reset.
  static void Reset(std::string text) {
    Text = std::move(text);
    Capacities.clear();
    ReportedSize = 0;
  }
};

// Offered 10 for a 100-byte text, the fake copies nothing and reports 100. The fetch then offers
// exactly 100 and gets the text: two calls in all.
TEST(LogFetch, OffersTheReportedSizeWhenTheFirstBufferIsTooSmall) {
  TFakeLog::Reset(std::string(100, 'a'));
  EXPECT_EQ(host::FetchLogText(&TFakeLog::GetLogEx, 1, 10), std::string(100, 'a'));
  EXPECT_EQ(TFakeLog::Capacities, (std::vector<int32_t>{10, 100}));
}

// Asked to start at 0, the fetch offers 1 instead. A first offer of 0 would make the fake clear
// the text and return nothing.
TEST(LogFetch, NeverOffersACapacityOfZeroThatWouldDropTheLines) {
  TFakeLog::Reset("\x02line\r\n");
  EXPECT_EQ(host::FetchLogText(&TFakeLog::GetLogEx, 1, 0), "\x02line\r\n");
  EXPECT_EQ(TFakeLog::Capacities.front(), 1);
}

// With 50 reported for a 100-byte text, every retry offers too little. The fetch stops after at
// most 8 offers and returns an empty string.
TEST(LogFetch, GivesUpOnASizeThatNeverFits) {
  TFakeLog::Reset(std::string(100, 'a'));
  TFakeLog::ReportedSize = 50;  // claims less than it needs
  EXPECT_EQ(host::FetchLogText(&TFakeLog::GetLogEx, 1, 10), "");
  EXPECT_LE(TFakeLog::Capacities.size(), 8u);
}

// Client 5 is attached with the fake log and two callbacks. The log message for context 6 is
// dropped without calling GetLogEx. The one for context 5 fetches and splits the warning line, and
// the reload message runs the reload callback. Pumping stops at the reload, so the test relies on
// posted messages being handled in the order they were posted.
TEST(HostWindow, FetchesTheLogOnTheMessageAndPassesReloadRequests) {
  host::THostWindow window;
  std::vector<host::TLogLine> received;
  int reloads = 0;
  window.Attach(
      5, {&TFakeLog::GetLogEx, 1,
          [&](const std::vector<host::TLogLine>& lines) { received = lines; }, [&] { ++reloads; }});
  TFakeLog::Reset(
      "\x02"
      "careful\r\n");
  ASSERT_TRUE(platform::PostMessageTo(window.Handle(), kMsgLogLinesWaiting, 6, 0));
  ASSERT_TRUE(platform::PostMessageTo(window.Handle(), kMsgLogLinesWaiting, 5, 0));
  ASSERT_TRUE(platform::PostMessageTo(window.Handle(), kMsgReloadSettings, 5, 0));
  EXPECT_TRUE(host_test::PumpUntil([&] { return reloads == 1; }));
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].Level, host::TLogLevel::Warning);
  EXPECT_EQ(received[0].Text, "careful");
  EXPECT_EQ(TFakeLog::Capacities.size(), 1u);  // context 6 has no client
}

// A stand-in for GetModuleInfo: the module of the description "Unit".
struct TFakeInfo {
  // When true, Description points at the function's own static text rather than at the caller's
  // buffer.
  static inline bool PointOutside = false;

  // Reports the size it needs, the fixed part plus 4 bytes of text, on every call. It fills info
  // only when info->Size holds that much, and it places the text right after the fixed part.
  static int32_t MOX_STDCALL_EXPORT GetModuleInfo(TPluginCallRec*, TPluginModuleInfo* info,
                                                  int32_t* size) {
    static const char kText[] = "Unit";
    *size = kModuleInfoSize + 4;
    if (info == nullptr || info->Size < *size) return 0;
    info->InterfaceVersion = 4;
    info->ModuleVersion = 4.0f;
    info->InfoFlag = 1;
    char* texts = reinterpret_cast<char*>(info) + kModuleInfoSize;
    std::copy(kText, kText + 4, texts);
    info->DescriptionLength = 4;
    info->Description = reinterpret_cast<uintptr_t>(PointOutside ? kText : texts);
    return 0x101;  // only the low byte is the Boolean
  }
};

// QueryModuleInfo learns the size first, then reads into a buffer of that size and copies "Unit"
// out of it. No custom commands are filled in, so that list is empty.
TEST(ModuleInfo, IsAskedForItsSizeThenRead) {
  TPluginCallRec record = host::MakeCallRecord(1);
  TFakeInfo::PointOutside = false;
  const host::TModuleInfo info = host::QueryModuleInfo(&TFakeInfo::GetModuleInfo, record);
  EXPECT_EQ(info.Description, "Unit");
  EXPECT_EQ(info.InterfaceVersion, 4u);
  EXPECT_EQ(info.InfoFlag, 1);
  EXPECT_TRUE(info.CustomCommands.empty());
}

// A description pointer outside the buffer QueryModuleInfo supplied makes it throw EModuleInfo
// instead of reading through the pointer.
TEST(ModuleInfo, ATextOutsideTheBufferIsRefused) {
  TPluginCallRec record = host::MakeCallRecord(1);
  TFakeInfo::PointOutside = true;
  EXPECT_THROW(host::QueryModuleInfo(&TFakeInfo::GetModuleInfo, record), host::EModuleInfo);
}

// A stand-in for ExecutePluginCommand that answers as the plug-in does: into
// the existing "RESULT" only, with 8-bit text.
int32_t MOX_STDCALL_EXPORT AnswerCommand(TPluginCallRec* record) {
  // Params holds the address of the list interface. A missing COMMAND gives -3. SetValue returns
  // an item only when RESULT already exists, so a list without it ends in -1.
  ImoxParamsListA* list = *host::PointerOf<ImoxParamsListA*>(record->Params);
  const TAnsiString command("COMMAND");
  TVarData value{};
  if (list->GetValue(command.Handle(), 0, -1, &value) != kS_OK) return -3;
  const std::string text = VarToAnsi(TVariant::Adopt(value));
  const TAnsiString result("RESULT");
  TmoxIntfRef<ImoxParamsListItemA> item;
  TVarData answer{};
  answer.VType = VarType::AnsiStr;
  answer.Ptr = text.c_str();
  list->SetValue(result.Handle(), answer, 0, item.Receive());
  return item ? 0 : -1;
}

// With withResult true, RunCommand adds a RESULT item that the answer fills, and it reads that
// back. Without it the answer has nowhere to go: the code is -1 and Result stays Empty.
TEST(PluginCommand, PutsCommandAndResultItemIntoTheListAndReadsTheAnswer) {
  const TPluginCallRec base = host::MakeCallRecord(1);
  const host::TCommandResult answered = host::RunCommand(&AnswerCommand, base, "ITEMS", {}, true);
  EXPECT_EQ(answered.Code, 0);
  EXPECT_EQ(VarToAnsi(answered.Result), "ITEMS");
  const host::TCommandResult dropped = host::RunCommand(&AnswerCommand, base, "ITEMS");
  EXPECT_EQ(dropped.Code, -1);
  EXPECT_EQ(dropped.Result.Type(), VarType::Empty);
}

// The error text must contain the name of the file that failed to load.
TEST(PluginLibrary, NamesTheFileThatCannotBeLoaded) {
  try {
    host::TPluginLibrary library("no-such-folder/no-such-plugin.so");
    FAIL() << "loaded";
  } catch (const host::EPluginLibrary& e) {
    EXPECT_NE(std::string(e.what()).find("no-such-plugin.so"), std::string::npos) << e.what();
  }
}

// Uses a library that loads but has no CreatePluginInstance: kernel32 on Windows, elsewhere the
// module holding TickCount32. The error must name that export.
TEST(PluginLibrary, NamesTheMissingExport) {
#if defined(_WIN32)
  const std::string library = "kernel32.dll";
#else
  const std::string library = platform::ModuleFileName(
      platform::ModuleOfAddress(reinterpret_cast<const void*>(&platform::TickCount32)));
#endif
  try {
    host::TPluginLibrary plugin(library);
    FAIL() << "bound";
  } catch (const host::EPluginLibrary& e) {
    EXPECT_NE(std::string(e.what()).find("CreatePluginInstance"), std::string::npos) << e.what();
  }
}

}  // namespace
