// Loading and writing whole files through a file class, for tests.
#pragma once

#include "PageHelpers.h"
#include "TempDir.h"

#include <gtest/gtest.h>

// Loads text through TFile's Open; answers the memory image.
template <typename TFile>
std::vector<TPageContent> LoadWith(const std::string& text)
{
    TTempDir dir;
    WriteBytes(dir.File("in"), text);
    TFile file(dir.File("in"));
    EXPECT_TRUE(file.Open());
    EXPECT_EQ(file.Mode(), fmInput);
    return PagesOf(file);
}

// Writes the pages through TFile's Rewrite, WritePage and Close, with records of recordSize
// data bytes; answers the file's bytes.
template <typename TFile>
std::string WriteWithRecordSize(const std::vector<TPageContent>& pages, std::int32_t recordSize)
{
    TTempDir dir;
    {
        TFile file(dir.File("out"));
        file.WriteOptions.RecordSize = recordSize;
        file.Rewrite();
        for (const auto& page : pages)
            EXPECT_TRUE(file.WritePage(*MakePage(page.Address, page.Bytes)));
        file.Close();
        EXPECT_EQ(file.Mode(), fmClosed);
    }
    return ReadBytes(dir.File("out"));
}

// The same with the default record size.
template <typename TFile>
std::string WriteWith(const std::vector<TPageContent>& pages)
{
    return WriteWithRecordSize<TFile>(pages, RecordDataSize);
}
