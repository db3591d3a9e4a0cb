/*
 * Turns a bitmap shader's sequence parameters and the document's time into a frame number, and
 * that number into the name of the image file. getImageSekansName asks determineCurrentFrame,
 * which takes a raw frame from the chosen timing, folds it by the play mode, adds the first frame
 * and limits the sum. The suffix and layer queries stand apart from this path. Nothing is kept
 * between calls, so the document's time must be set before asking.
 */
#include "ImageSequence.h"

#include <algorithm>
#include <limits>

#include "core/FileHelpers.h"
#include "core/HostParameters.h"

namespace {

enum SequenceTiming : Int32 { SEQUENCE_DOCUMENT_FRAMES = 0, SEQUENCE_OWN_RATE = 1, SEQUENCE_TIME_RANGE = 2 };
enum SequenceMode : Int32 { SEQUENCE_ONCE = 0, SEQUENCE_LOOP = 1, SEQUENCE_PING_PONG = 2 };

// The raw frame of a time range: 0 before it, the last frame of the last loop after it.
Int64 sequenceRangeFrame(C4DAtom& shader, Float t, Float fps, Int64 count, Int32 mode)
{
    const Float start = getParameterTime(shader, BITMAP_RANGE_START, BaseTime()).Get();
    const Float end = getParameterTime(shader, BITMAP_RANGE_END, BaseTime()).Get();
    // The parameter counts repeats after the first run, so 0 plays once. Widening before the
    // addition keeps the largest Int32 from overflowing.
    const Int64 loops = Int64(getParameterLong(shader, BITMAP_LOOPS, 0)) + 1;
    // This return and the next leave only times strictly inside the range, so the division by its
    // length below has a positive divisor.
    if (t <= start)
        return 0;
    // A ping-pong pass has count - 1 steps because its turning frame is shared. Two loops of 5
    // frames end at raw frame 9, which the caller folds to 4.
    if (t >= end)
        return SaturateToInt64(mode == SEQUENCE_PING_PONG ? Float(count - 1) * Float(loops) : Float(count) * Float(loops) - 1.0);
    const Float frames = Float(mode == SEQUENCE_PING_PONG ? count - 1 : count);
    // The range is stretched over the frames of its loops: 5 frames, two loops and 25 fps at 40
    // percent of the range give 0.2 * 2 * 0.4 = 0.16 s, or raw frame 4.
    return BaseTime(frames / fps * Float(loops) * (t - start) / (end - start)).GetFrame(fps);
}

} // namespace

String GetFileExt(const String& path)
{
    return Filename(path).GetSuffix().ToLower();
}

Int32 isMovie(const String& path)
{
    const String suffix = GetFileExt(path);
    return suffix == "mp4" || suffix == "mov" || suffix == "avi";
}

Int32 isAnimatedBitmap(BaseList2D* shader)
{
    return shader != nullptr && getParameterLong(*shader, BITMAP_FIRST_FRAME, 0) != getParameterLong(*shader, BITMAP_LAST_FRAME, 0);
}

Int32 isLayerSetSelected(BaseList2D* shader)
{
    GeData data;
    if (shader == nullptr || !shader->GetParameter(DescID(BITMAP_LAYERSET), data, DESCFLAGS_GET_0))
        return false;
    const auto* layers = static_cast<const LayerSet*>(data.GetCustomDataType(CUSTOMDATATYPE_LAYERSET));
    return layers != nullptr && (layers->GetMode() != 0 || layers->GetName().Content());
}

Int32 determineCurrentFrame(BaseDocument* doc, BaseList2D* shader)
{
    if (doc == nullptr || shader == nullptr)
        return 0;
    // 64 bits: first and last frame come from the document and may lie far apart.
    const Int64 first = getParameterLong(*shader, BITMAP_FIRST_FRAME, 0);
    const Int64 last = getParameterLong(*shader, BITMAP_LAST_FRAME, 0);
    const Int64 count = last - first + 1;
    const Float t = doc->GetTime().Get();
    const Float fps = doc->GetFps();
    Int32 mode = SEQUENCE_ONCE, timing = SEQUENCE_DOCUMENT_FRAMES;
    // Mode and timing count only for an ascending range. Then count is at least 2, so neither the
    // loop's modulo nor the ping-pong division below meets a zero divisor.
    if (first < last)
    {
        mode = getParameterLong(*shader, BITMAP_MODE, SEQUENCE_ONCE);
        timing = getParameterLong(*shader, BITMAP_TIMING, SEQUENCE_DOCUMENT_FRAMES);
    }
    Int64 n = 0;
    switch (timing)
    {
    case SEQUENCE_OWN_RATE: n = BaseTime(t).GetFrame(getParameterReal(*shader, BITMAP_FRAME_RATE, fps)); break;
    case SEQUENCE_TIME_RANGE: n = sequenceRangeFrame(*shader, t, fps, count, mode); break;
    default: n = BaseTime(t).GetFrame(fps); break;
    }
    if (mode == SEQUENCE_LOOP)
        n %= count;
    else if (mode == SEQUENCE_PING_PONG)
    {
        const Int64 d = count - 1;
        // Odd passes run backwards. With 5 frames d is 4: raw frame 5 is step 1 of pass 1 and
        // gives 4 - 1 = 3.
        n = (n / d) % 2 != 0 ? d - n % d : n % d;
    }
    // Far beyond any frame a sequence has; keeps the sum in range.
    constexpr Int64 kFrameBound = Int64(1) << 40;
    const Int64 frame = std::clamp(n, -kFrameBound, kFrameBound) + first;
    return frame < 0 ? 0 : Int32(std::min<Int64>(frame, std::numeric_limits<Int32>::max()));
}

String getImageSekansName(BaseDocument* doc, BaseList2D* shader, const String& path)
{
    if (!path.Content())
        return String();
    if (!isAnimatedBitmap(shader))
        return path;
    String text = path;
    Int32 position = 0;
    const String digits = findNumberString(text, position);
    if (!digits.Content())
        return path;
    const Int32 first = getParameterLong(*shader, BITMAP_FIRST_FRAME, 0);
    Int32 frame = doc != nullptr ? determineCurrentFrame(doc, shader) : 0;
    // Without a document the frame is 0, so a positive first frame takes over here.
    if (frame < getParameterReal(*shader, BITMAP_FIRST_FRAME, first))
        frame = first;
    String number = String::IntToString(frame);
    while (number.GetLength() < digits.GetLength())
        number = String("0") + number;
    return path.Left(position) + number + path.SubStr(position + digits.GetLength(), path.GetLength());
}
