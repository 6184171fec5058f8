// The VST3 binary interface against the published facts: record sizes, alignments and
// offsets, interface ids in memory, vtable slots and constant values.

#include <VST3/VST3.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// A named namespace keeps the using-directives below out of the sources compiled after this one.
namespace VST3AbiTest {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Compares numbers the compiler measures in the VST3 headers with expected numbers written out by
// hand, so that a changed declaration shows up as a named mismatch. The two macros turn sizes,
// alignments and field offsets into SVST3AbiValue rows, VST3AbiSlot supplies the slot numbers of
// virtual methods, and ExpectVST3AbiValues checks a whole table of such rows. Interface ids take
// another path: VST3AbiBytes spells their sixteen bytes as hex in memory order, and the test
// compares texts. Nothing here creates an object or calls an interface method.
std::string VST3AbiBytes(const int8* bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < 16; ++i)
    {
        // The cast comes before the shift because int8 may be signed. The byte 0xE8 would then be
        // -24, and -24 >> 4 is -2, an index before the table. As uint8 it is 232, which gives 14
        // and 8, the digits "E8".
        const auto b = static_cast<uint8>(bytes[i]);
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return text;
}

// The vtable slot of a virtual method, read from its pointer to member (Itanium C++ ABI: the
// vtable offset, plus 1 on x86-64; on ARM the virtual flag sits in the adjustment).
template <typename Method>
long VST3AbiSlot(Method method)
{
    // The two words of a pointer to member function under the Itanium ABI: the function or vtable
    // part, then the adjustment of the this pointer.
    struct SRepresentation
    {
        std::uintptr_t ptr;
        std::ptrdiff_t adj;
    } representation;
    // Stops the build where pointers to members have another shape, as on compilers that use a
    // single word for simple classes; the copy below would then read the wrong bytes.
    static_assert(sizeof(Method) == sizeof(SRepresentation));
    // The language has no cast from a pointer to member to an integer, so the bytes are copied
    // out.
    std::memcpy(&representation, &method, sizeof(representation));
#if defined(__aarch64__) || defined(__arm__)
    // Here ptr is the plain byte offset into the vtable. With 8-byte pointers slot 3 is stored as
    // 24, and 24 / 8 = 3.
    return static_cast<long>(representation.ptr / sizeof(void*));
#else
    // Here slot 3 is stored as 25, and (25 - 1) / 8 = 3. The method has to be virtual: for any
    // other, ptr is a code address and the result means nothing.
    return static_cast<long>((representation.ptr - 1) / sizeof(void*));
#endif
}

// One row of a table. Both numbers are long so that sizes, offsets, slots and constants share one
// type. Rows are brace-initialised, which forbids narrowing, so unsigned sizes and 64-bit values
// need an explicit cast.
struct SVST3AbiValue
{
    const char* what;
    long actual;
    long expected;
};

void ExpectVST3AbiValues(std::initializer_list<SVST3AbiValue> values)
{
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it; the name tells
    // which row failed.
    for (const SVST3AbiValue& value : values)
        EXPECT_EQ(value.actual, value.expected) << value.what;
}

// Builds one row whose name is joined from the macro's arguments: for ViewRect, bottom and 12 it
// gives "ViewRect.bottom", the measured offset and 12.
#define VST3_ABI_FIELD(Record, field, offset) {#Record "." #field, static_cast<long>(offsetof(Record, field)), offset}
// Expands to two rows with a comma between them and none at the end, so a use of it fits in the
// list like a single row. The size is in bytes, as is the alignment.
#define VST3_ABI_RECORD(Record, size, align) \
    {#Record " size", static_cast<long>(sizeof(Record)), size}, {#Record " align", static_cast<long>(alignof(Record)), align}

TEST(VST3Abi, RecordLayouts)
{
    // Sizes follow from the offsets. In PFactoryInfo url runs from 64 to 320 and email to 448, and
    // four bytes of flags end it at 452. In ParameterInfo each String128 takes 256 bytes, so the
    // texts start at 4, 260 and 516 and stepCount at 772; the double then lands on 776, a multiple
    // of 8, without padding. PClassInfo2 has its classFlags at 116, exactly the size of
    // PClassInfo, because both begin with the same fields.
    ExpectVST3AbiValues({
        VST3_ABI_RECORD(PFactoryInfo, 452, 4),
        VST3_ABI_FIELD(PFactoryInfo, url, 64),
        VST3_ABI_FIELD(PFactoryInfo, email, 320),
        VST3_ABI_FIELD(PFactoryInfo, flags, 448),
        VST3_ABI_RECORD(PClassInfo, 116, 4),
        VST3_ABI_FIELD(PClassInfo, cardinality, 16),
        VST3_ABI_FIELD(PClassInfo, category, 20),
        VST3_ABI_FIELD(PClassInfo, name, 52),
        VST3_ABI_RECORD(PClassInfo2, 440, 4),
        VST3_ABI_FIELD(PClassInfo2, classFlags, 116),
        VST3_ABI_FIELD(PClassInfo2, subCategories, 120),
        VST3_ABI_FIELD(PClassInfo2, vendor, 248),
        VST3_ABI_FIELD(PClassInfo2, version, 312),
        VST3_ABI_FIELD(PClassInfo2, sdkVersion, 376),
        VST3_ABI_RECORD(ViewRect, 16, 4),
        VST3_ABI_FIELD(ViewRect, bottom, 12),
        VST3_ABI_RECORD(String128, 256, 2),
        VST3_ABI_RECORD(ParameterInfo, 792, 8),
        VST3_ABI_FIELD(ParameterInfo, title, 4),
        VST3_ABI_FIELD(ParameterInfo, shortTitle, 260),
        VST3_ABI_FIELD(ParameterInfo, units, 516),
        VST3_ABI_FIELD(ParameterInfo, stepCount, 772),
        VST3_ABI_FIELD(ParameterInfo, defaultNormalizedValue, 776),
        VST3_ABI_FIELD(ParameterInfo, unitId, 784),
        VST3_ABI_FIELD(ParameterInfo, flags, 788),
        VST3_ABI_RECORD(BusInfo, 276, 4),
        VST3_ABI_FIELD(BusInfo, channelCount, 8),
        VST3_ABI_FIELD(BusInfo, name, 12),
        VST3_ABI_FIELD(BusInfo, busType, 268),
        VST3_ABI_FIELD(BusInfo, flags, 272),
        VST3_ABI_RECORD(RoutingInfo, 12, 4),
        VST3_ABI_RECORD(UnitInfo, 268, 4),
        VST3_ABI_FIELD(UnitInfo, name, 8),
        VST3_ABI_FIELD(UnitInfo, programListId, 264),
        VST3_ABI_RECORD(ProgramListInfo, 264, 4),
        VST3_ABI_FIELD(ProgramListInfo, programCount, 260),
    });
}

#if UINTPTR_MAX == UINT64_MAX
// These numbers assume 8-byte pointers, hence the guard around the test: ProcessData,
// AudioBusBuffers and some event payloads hold pointers, and their offsets would shrink in a
// 32-bit build.
TEST(VST3Abi, ProcessingRecordLayouts)
{
    // Much of this is padding. ProcessData has numOutputs at 16, ending at 20, and its first
    // pointer waits until 24; six more follow, the last at 72, for 80 bytes in all. ProcessContext
    // ends its fields at 108 and is rounded up to 112. The two channelBuffers fields share offset
    // 16, as noteOn and midiCCOut share 24, since they are alternatives in one union. An Event's
    // type ends at 20, but the payload starts at 24 for its 8-byte alignment, and the largest
    // payload of 24 bytes makes 48.
    ExpectVST3AbiValues({
        VST3_ABI_RECORD(ProcessSetup, 24, 8),
        VST3_ABI_FIELD(ProcessSetup, maxSamplesPerBlock, 8),
        VST3_ABI_FIELD(ProcessSetup, sampleRate, 16),
        VST3_ABI_RECORD(AudioBusBuffers, 24, 8),
        VST3_ABI_FIELD(AudioBusBuffers, silenceFlags, 8),
        VST3_ABI_FIELD(AudioBusBuffers, channelBuffers32, 16),
        VST3_ABI_FIELD(AudioBusBuffers, channelBuffers64, 16),
        VST3_ABI_RECORD(ProcessData, 80, 8),
        VST3_ABI_FIELD(ProcessData, numSamples, 8),
        VST3_ABI_FIELD(ProcessData, numOutputs, 16),
        VST3_ABI_FIELD(ProcessData, inputs, 24),
        VST3_ABI_FIELD(ProcessData, outputs, 32),
        VST3_ABI_FIELD(ProcessData, inputParameterChanges, 40),
        VST3_ABI_FIELD(ProcessData, outputParameterChanges, 48),
        VST3_ABI_FIELD(ProcessData, inputEvents, 56),
        VST3_ABI_FIELD(ProcessData, outputEvents, 64),
        VST3_ABI_FIELD(ProcessData, processContext, 72),
        VST3_ABI_RECORD(ProcessContext, 112, 8),
        VST3_ABI_FIELD(ProcessContext, sampleRate, 8),
        VST3_ABI_FIELD(ProcessContext, projectTimeSamples, 16),
        VST3_ABI_FIELD(ProcessContext, systemTime, 24),
        VST3_ABI_FIELD(ProcessContext, continousTimeSamples, 32),
        VST3_ABI_FIELD(ProcessContext, projectTimeMusic, 40),
        VST3_ABI_FIELD(ProcessContext, barPositionMusic, 48),
        VST3_ABI_FIELD(ProcessContext, cycleStartMusic, 56),
        VST3_ABI_FIELD(ProcessContext, cycleEndMusic, 64),
        VST3_ABI_FIELD(ProcessContext, tempo, 72),
        VST3_ABI_FIELD(ProcessContext, timeSigNumerator, 80),
        VST3_ABI_FIELD(ProcessContext, timeSigDenominator, 84),
        VST3_ABI_FIELD(ProcessContext, chord, 88),
        VST3_ABI_FIELD(ProcessContext, smpteOffsetSubframes, 92),
        VST3_ABI_FIELD(ProcessContext, frameRate, 96),
        VST3_ABI_FIELD(ProcessContext, samplesToNextClock, 104),
        VST3_ABI_RECORD(Chord, 4, 2),
        VST3_ABI_RECORD(FrameRate, 8, 4),
        VST3_ABI_RECORD(Event, 48, 8),
        VST3_ABI_FIELD(Event, sampleOffset, 4),
        VST3_ABI_FIELD(Event, ppqPosition, 8),
        VST3_ABI_FIELD(Event, flags, 16),
        VST3_ABI_FIELD(Event, type, 18),
        VST3_ABI_FIELD(Event, noteOn, 24),
        VST3_ABI_FIELD(Event, midiCCOut, 24),
        VST3_ABI_RECORD(NoteOnEvent, 20, 4),
        VST3_ABI_FIELD(NoteOnEvent, velocity, 8),
        VST3_ABI_FIELD(NoteOnEvent, noteId, 16),
        VST3_ABI_RECORD(NoteOffEvent, 16, 4),
        VST3_ABI_FIELD(NoteOffEvent, tuning, 12),
        VST3_ABI_RECORD(DataEvent, 16, 8),
        VST3_ABI_FIELD(DataEvent, bytes, 8),
        VST3_ABI_RECORD(PolyPressureEvent, 12, 4),
        VST3_ABI_RECORD(NoteExpressionValueEvent, 16, 8),
        VST3_ABI_RECORD(NoteExpressionTextEvent, 24, 8),
        VST3_ABI_FIELD(NoteExpressionTextEvent, text, 16),
        VST3_ABI_RECORD(ChordEvent, 16, 8),
        VST3_ABI_RECORD(ScaleEvent, 16, 8),
        VST3_ABI_RECORD(LegacyMIDICCOutEvent, 4, 1),
        VST3_ABI_FIELD(LegacyMIDICCOutEvent, value2, 3),
    });
}
#endif

TEST(VST3Abi, InterfaceIdsInMemory)
{
    struct SId
    {
        const char* name;
        // A reference, so the bytes compared are those of the interface's own id and not of a
        // copy.
        const InterfaceId& id;
        const char* bytes;
    };
    // Each text has 32 digits, two for a byte, in the order the bytes lie in memory. Ids stored
    // the way COM lays out a GUID, with the leading groups little-endian, would fail: IComponent's
    // would begin 31FF31E8 instead of E831FF31.
    const SId ids[] = {
        {"FUnknown", FUnknown::iid, "0000000000000000C000000000000046"},
        {"IPluginFactory", IPluginFactory::iid, "7A4D811C52114A1FAED9D2EE0B43BF9F"},
        {"IComponent", IComponent::iid, "E831FF31F2D54301928EBBEE25697802"},
        {"IAudioProcessor", IAudioProcessor::iid, "42043F99B7DA453CA569E79D9AAEC33D"},
        {"IEditController", IEditController::iid, "DCD7BBE37742448DA874AACC979C759E"},
    };
    for (const SId& id : ids)
        EXPECT_EQ(VST3AbiBytes(id.id), id.bytes) << id.name;
    // The first bytes of IComponent's id one by one: most significant byte first.
    EXPECT_EQ(static_cast<uint8>(IComponent::iid.bytes[0]), 0xE8);
    // Bytes 3 and 4 sit on both sides of the border between the first two groups. With a COM
    // layout they would be 0xE8 and 0xD5.
    EXPECT_EQ(static_cast<uint8>(IComponent::iid.bytes[3]), 0x31);
    EXPECT_EQ(static_cast<uint8>(IComponent::iid.bytes[4]), 0xF2);
}

TEST(VST3Abi, VtableSlots)
{
    // Slots count from the root interface. FUnknown takes 0 to 2, so the first method of an
    // interface derived straight from it is 3, as with IBStream::read. IPluginBase goes on to 4,
    // which puts IComponent's and IEditController's own methods at 5 and up. IPluginFactory2
    // likewise continues at 7 after createInstance at 6. Adding, removing or moving a virtual
    // method ahead of a listed one shifts its number, so rows late in an interface guard the ones
    // before them.
    ExpectVST3AbiValues({
        {"queryInterface", VST3AbiSlot(&FUnknown::queryInterface), 0},
        {"release", VST3AbiSlot(&FUnknown::release), 2},
        {"IBStream::read", VST3AbiSlot(&IBStream::read), 3},
        {"IBStream::tell", VST3AbiSlot(&IBStream::tell), 6},
        {"IPluginBase::terminate", VST3AbiSlot(&IPluginBase::terminate), 4},
        {"IPluginFactory::createInstance", VST3AbiSlot(&IPluginFactory::createInstance), 6},
        {"IPluginFactory2::getClassInfo2", VST3AbiSlot(&IPluginFactory2::getClassInfo2), 7},
        {"IPlugView::isPlatformTypeSupported", VST3AbiSlot(&IPlugView::isPlatformTypeSupported), 3},
        {"IPlugView::getSize", VST3AbiSlot(&IPlugView::getSize), 9},
        {"IPlugView::checkSizeConstraint", VST3AbiSlot(&IPlugView::checkSizeConstraint), 14},
        {"IPlugFrame::resizeView", VST3AbiSlot(&IPlugFrame::resizeView), 3},
        {"IComponent::getControllerClassId", VST3AbiSlot(&IComponent::getControllerClassId), 5},
        {"IComponent::getBusInfo", VST3AbiSlot(&IComponent::getBusInfo), 8},
        {"IComponent::setActive", VST3AbiSlot(&IComponent::setActive), 11},
        {"IComponent::getState", VST3AbiSlot(&IComponent::getState), 13},
        {"IAudioProcessor::setBusArrangements", VST3AbiSlot(&IAudioProcessor::setBusArrangements), 3},
        {"IAudioProcessor::setupProcessing", VST3AbiSlot(&IAudioProcessor::setupProcessing), 7},
        {"IAudioProcessor::process", VST3AbiSlot(&IAudioProcessor::process), 9},
        {"IAudioProcessor::getTailSamples", VST3AbiSlot(&IAudioProcessor::getTailSamples), 10},
        {"IEditController::setComponentState", VST3AbiSlot(&IEditController::setComponentState), 5},
        {"IEditController::getParameterInfo", VST3AbiSlot(&IEditController::getParameterInfo), 9},
        {"IEditController::setParamNormalized", VST3AbiSlot(&IEditController::setParamNormalized), 15},
        {"IEditController::createView", VST3AbiSlot(&IEditController::createView), 17},
        {"IEditController2::openAboutBox", VST3AbiSlot(&IEditController2::openAboutBox), 5},
        {"IConnectionPoint::notify", VST3AbiSlot(&IConnectionPoint::notify), 5},
        {"IMessage::getAttributes", VST3AbiSlot(&IMessage::getAttributes), 5},
        {"IAttributeList::getBinary", VST3AbiSlot(&IAttributeList::getBinary), 10},
        {"IHostApplication::createInstance", VST3AbiSlot(&IHostApplication::createInstance), 4},
        {"IUnitInfo::getProgramName", VST3AbiSlot(&IUnitInfo::getProgramName), 7},
        {"IUnitInfo::getUnitByBus", VST3AbiSlot(&IUnitInfo::getUnitByBus), 13},
        {"IUnitInfo::setUnitProgramData", VST3AbiSlot(&IUnitInfo::setUnitProgramData), 14},
        {"IMidiMapping::getMidiControllerAssignment", VST3AbiSlot(&IMidiMapping::getMidiControllerAssignment), 3},
        {"IComponentHandler::restartComponent", VST3AbiSlot(&IComponentHandler::restartComponent), 6},
        {"IComponentHandler2::finishGroupEdit", VST3AbiSlot(&IComponentHandler2::finishGroupEdit), 6},
        {"IUnitHandler::notifyProgramListChange", VST3AbiSlot(&IUnitHandler::notifyProgramListChange), 4},
        {"IEventList::addEvent", VST3AbiSlot(&IEventList::addEvent), 5},
        {"IParameterChanges::addParameterData", VST3AbiSlot(&IParameterChanges::addParameterData), 5},
        {"IParamValueQueue::addPoint", VST3AbiSlot(&IParamValueQueue::addPoint), 6},
        {"IPlugInterfaceSupport::isPlugInterfaceSupported", VST3AbiSlot(&IPlugInterfaceSupport::isPlugInterfaceSupported), 3},
    });
}

TEST(VST3Abi, ConstantValues)
{
    // These values cross the binary interface as bare numbers, so a renumbered enum would still
    // compile and yet be misread by the other side. kResultOk and kResultTrue share 0, so success
    // tests as zero and kResultFalse does not. kInfiniteTail has all 32 bits set and is cast to
    // int32 to read as -1; widened directly to a 64-bit long it would be 4294967295. The Valid
    // flags from 0x100 to 0x2000 are neighbouring single bits and can be combined.
    ExpectVST3AbiValues({
        {"kNoInterface", kNoInterface, -1},
        {"kResultOk", kResultOk, 0},
        {"kResultTrue", kResultTrue, 0},
        {"kResultFalse", kResultFalse, 1},
        {"kInvalidArgument", kInvalidArgument, 2},
        {"kNotImplemented", kNotImplemented, 3},
        {"kRealtime", kRealtime, 0},
        {"kSample32", kSample32, 0},
        {"kLinearMode", kLinearMode, 2},
        {"kAfterTouch", kAfterTouch, 128},
        {"kPitchBend", kPitchBend, 129},
        {"kInfiniteTail as int32", static_cast<int32>(kInfiniteTail), -1},
        {"kNoProgramListId", kNoProgramListId, -1},
        {"kCanAutomate", ParameterInfo::kCanAutomate, 0x1},
        {"kIsProgramChange", ParameterInfo::kIsProgramChange, 0x8000},
        {"kIsBypass", ParameterInfo::kIsBypass, 0x10000},
        {"kDefaultActive", BusInfo::kDefaultActive, 1},
        {"kAudio", kAudio, 0},
        {"kEvent", kEvent, 1},
        {"kInput", kInput, 0},
        {"kOutput", kOutput, 1},
        {"kPlaying", ProcessContext::kPlaying, 0x2},
        {"kCycleActive", ProcessContext::kCycleActive, 0x4},
        {"kRecording", ProcessContext::kRecording, 0x8},
        {"kSystemTimeValid", ProcessContext::kSystemTimeValid, 0x100},
        {"kProjectTimeMusicValid", ProcessContext::kProjectTimeMusicValid, 0x200},
        {"kTempoValid", ProcessContext::kTempoValid, 0x400},
        {"kBarPositionValid", ProcessContext::kBarPositionValid, 0x800},
        {"kCycleValid", ProcessContext::kCycleValid, 0x1000},
        {"kTimeSigValid", ProcessContext::kTimeSigValid, 0x2000},
        {"kNoteOnEvent", Event::kNoteOnEvent, 0},
        {"kNoteOffEvent", Event::kNoteOffEvent, 1},
        {"kPolyPressureEvent", Event::kPolyPressureEvent, 3},
        {"kLegacyMIDICCOutEvent", Event::kLegacyMIDICCOutEvent, 65535},
        {"kManyInstances", PClassInfo::kManyInstances, 0x7FFFFFFF},
        {"kIBSeekEnd", IBStream::kIBSeekEnd, 2},
        {"mono", static_cast<long>(SpeakerArr::kMono), 0x80000},
    });
}

#undef VST3_ABI_FIELD
#undef VST3_ABI_RECORD

} // namespace VST3AbiTest
