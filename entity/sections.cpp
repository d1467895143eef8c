/*
 * Walks one section's records with a RecordReader, reusing a single EntityRecord, and hands the
 * wanted ones to the layer table, block store or style table. The hook runs only after the current
 * record has been handed over, so a stopped reading still includes that record. When the records
 * run out, EndOf takes the result from where the reader stopped.
 */
#include "entity/sections.hpp"

namespace mz {

SectionEnd EndOf(const RecordReader& reader) {
  return reader.StoppedAt() == "EOF" ? SectionEnd::kEof : SectionEnd::kEndSec;
}

SectionEnd ReadLayerSection(DrawingInput& input, LayerTable& layers, const RecordHook& between) {
  RecordReader reader(input);
  EntityRecord record;
  while (reader.Next(record)) {
    // Entries of the LAYER table (the table's own head is a "TABLE" record).
    if (record.Ref().type == "LAYER") layers.Add(record.Ref());
    if (between && !between()) return SectionEnd::kStopped;
  }
  return EndOf(reader);
}

SectionEnd ReadBlockSection(DrawingInput& input, BlockStore& blocks, const RecordHook& between) {
  RecordReader reader(input);
  EntityRecord record;
  while (reader.Next(record)) {
    const std::string_view type = record.Ref().type;
    if (type == "BLOCK") {
      blocks.Begin(record.Ref());
    } else if (type == "ENDBLK") {
      blocks.End();
    } else {
      blocks.Add(record.Ref());
    }
    if (between && !between()) return SectionEnd::kStopped;
  }
  // Ends a last block whose ENDBLK is missing; after a complete block this is one more End with
  // none open.
  blocks.End();
  return EndOf(reader);
}

SectionEnd ReadObjectSection(DrawingInput& input, MlineStyleTable& styles,
                             const RecordHook& between) {
  RecordReader reader(input);
  EntityRecord record;
  while (reader.Next(record)) {
    if (record.Ref().type == "MLINESTYLE") styles.Add(record.Ref());
    if (between && !between()) return SectionEnd::kStopped;
  }
  return EndOf(reader);
}

}  // namespace mz
