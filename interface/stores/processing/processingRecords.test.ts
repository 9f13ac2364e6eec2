import { describe, expect, it } from 'vitest'
import { cleanProcessingConfig, defaultProcessingConfig, normalizeProcessingConfig } from './processingRecords'

describe('processing configuration', () => {
  it.each([
    ['nothing at all', undefined, {}],
    ['a null width', { target_width: null }, { target_width: 1440 }],
    ['a scene count of 0', { min_scene_count: 0 }, { min_scene_count: 0 }],
    ['numbers sent as text', { target_height: '1080', transnet_threshold: '0.5' }, { target_height: 1080, transnet_threshold: 0.5 }],
    ['smart cropping missing', { smart_crop_enabled: undefined }, { smart_crop_enabled: true }],
    ['smart cropping off', { smart_crop_enabled: false }, { smart_crop_enabled: false }],
    ['smart cropping as a falsy non-boolean', { smart_crop_enabled: 0 }, { smart_crop_enabled: true }],
    [
      'texts missing or null',
      { output_dir: null, smart_crop_model_path: 'models/pose.pt' },
      { output_dir: '', smart_crop_model_path: 'models/pose.pt' },
    ],
  ])('normalises an answer with %s over the defaults', (_case, answer, differences) => {
    expect(normalizeProcessingConfig(answer)).toEqual({ ...defaultProcessingConfig(), ...differences })
  })

  it('cleans a record for saving: all twelve fields, texts trimmed, numbers as numbers', () => {
    const typed = {
      ...defaultProcessingConfig(),
      output_dir: '  D:/exports ',
      transnet_weights_path: ' weights ',
      target_width: '1080' as unknown as number,
      min_scene_count: 0,
      smart_crop_enabled: 1 as unknown as boolean,
    }
    const cleaned = cleanProcessingConfig(typed)
    expect(Object.keys(cleaned).sort()).toEqual(Object.keys(defaultProcessingConfig()).sort())
    expect(cleaned).toMatchObject({
      output_dir: 'D:/exports',
      transnet_weights_path: 'weights',
      target_width: 1080,
      min_scene_count: 0,
      smart_crop_enabled: true,
    })
  })
})
