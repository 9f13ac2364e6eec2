import { describe, expect, it } from 'vitest'
import { defaultProcessingConfig } from '@/stores/processing/processingRecords'
import { configOf, formOf, snapshotRecord } from './processingForm'

describe('processing form', () => {
  it('reads back the record it was made from', () => {
    const config = { ...defaultProcessingConfig(), output_dir: '/srv/out', target_width: 1080, smart_crop_enabled: false }
    expect(configOf(formOf(config))).toEqual({ config })
  })

  it.each([
    ['target_width', '', '裁剪目标分辨率宽度 px (Target Width)'],
    ['min_scene_count', '  ', '切片分镜保底片段数量'],
    ['transnet_threshold', 'abc', '分镜分割敏感度 (Transnet Threshold)'],
  ] as const)('refuses an empty or unreadable %s and names it', (field, text, label) => {
    expect(configOf({ ...formOf(), [field]: text })).toEqual({ missing: label })
  })

  it('compares numbers as numbers: "1440.0" is no change, an emptied field is', () => {
    const saved = JSON.stringify(snapshotRecord(formOf()))
    expect(JSON.stringify(snapshotRecord({ ...formOf(), target_width: '1440.0' }))).toBe(saved)
    expect(JSON.stringify(snapshotRecord({ ...formOf(), target_width: '' }))).not.toBe(saved)
    expect(JSON.stringify(snapshotRecord({ ...formOf(), smart_crop_enabled: false }))).toBe(saved)
  })
})
