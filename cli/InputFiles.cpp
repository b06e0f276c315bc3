#include "cli/InputFiles.h"

#include "runtime/Exception.h"

#include <new>
#include <ostream>

bool LoadInput(const TInput& input, TImageFile& image, bool strict, std::ostream& err,
               int failStatus, int& status)
{
    try {
        if (!LoadImageFile(input.Path, image, input.Standard)) {
            status = Fail(err, Shown(input.Path) + ": no such file", failStatus);
            return false;
        }
    } catch (const EConvertError& error) {
        status = Fail(err, PlaceOf(error) + error.Message, failStatus);
        return false;
    } catch (const std::bad_alloc&) {
        status = Fail(err, "Not enough memory to load \"" + Shown(input.Name) + "\"", failStatus);
        return false;
    } catch (const std::exception& error) {
        status = Fail(err, error.what(), failStatus);
        return false;
    }
    if (strict && !image.SkippedLines.Empty()) {
        status = Fail(err, DescribeSkippedLine(input.Name, image.SkippedLines.KeptLines().front()),
                      failStatus);
        return false;
    }
    return true;
}
