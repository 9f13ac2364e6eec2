// When the strip is wide enough to show labels beside the icons.
const LABEL_WIDTHS: Readonly<Record<number, number>> = { 2: 260, 3: 340, 4: 440, 5: 540, 6: 620, 7: 700, 8: 780 }

/** Minimum strip width (px) at which `count` items show their labels. */
export function labelWidthFor(count: number): number {
  if (count <= 1) return 160
  if (count > 8) return 780 + (count - 8) * 80
  return LABEL_WIDTHS[count]
}

export function showsLabels(width: number, count: number): boolean {
  return count > 0 && width >= labelWidthFor(count)
}

/** Room a full label needs in one column: its characters at the strip's text size, the icon and the padding. */
const LABEL_CHAR_PX = 14
const ICON_AND_PADDING_PX = 52

/** Whether every item's full label fits its equal column of a strip `width` px wide. */
export function fullLabelsFit(width: number, labels: readonly string[]): boolean {
  if (labels.length === 0) return false
  const column = width / labels.length
  return labels.every((label) => [...label].length * LABEL_CHAR_PX + ICON_AND_PADDING_PX <= column)
}
