// SKU cards beside the materials: copies follow the materials they came from.
import { describe, expect, it } from 'vitest'
import { nextTick, reactive, ref, shallowRef } from 'vue'
import { initialForm } from './taskForm'
import type { LocalMaterialEntry } from '@/materials/materialEntries'
import { useSkuCards } from './useSkuCards'

function material(name: string, video = false): LocalMaterialEntry {
  return { id: name, name, path: '', file: new File(['x'], name), url: `blob:test/${name}`, video, folderName: null }
}

function setUp(premiumAtStart = false) {
  const form = reactive(initialForm())
  const materials = shallowRef<LocalMaterialEntry[]>([])
  const premium = ref(premiumAtStart)
  const sku = useSkuCards({
    form,
    premium: () => premium.value,
    candidates: () =>
      materials.value
        .filter((entry) => !entry.video)
        .map((entry, i) => ({ ...entry, id: `sku-preview-${entry.id}-${i}`, sourcePreview: true })),
    refillOn: [materials],
  })
  return { form, materials, premium, sku }
}

const shown = (sku: ReturnType<typeof setUp>['sku']) => sku.slots.value.map((slot) => slot.file?.name ?? null)

describe('SKU cards and materials', () => {
  it('cards take the pictures in order and the first one when there are fewer; videos are never taken', async () => {
    const { form, materials, sku } = setUp()
    form.colors = ['a', 'b', 'c', 'd', 'e']
    materials.value = [material('1.png'), material('v.mp4', true), material('2.png'), material('3.png')]
    await nextTick()
    expect(shown(sku)).toEqual(['1.png', '2.png', '3.png', '1.png', '1.png'])
  })

  it('a copy whose material was removed is dropped and the card filled again, not kept as a dead preview', async () => {
    const { form, materials, sku } = setUp()
    form.colors = ['a', 'b']
    materials.value = [material('1.png'), material('2.png')]
    await nextTick()
    expect(shown(sku)).toEqual(['1.png', '2.png'])
    materials.value = [materials.value[1]]
    await nextTick()
    expect(shown(sku)).toEqual(['2.png', '2.png'])
    materials.value = []
    await nextTick()
    expect(shown(sku)).toEqual([null, null])
    expect(sku.imagePaths()).toEqual(['', ''])
  })

  it('a picture the operator chose stays when the materials change', async () => {
    const { materials, sku } = setUp()
    materials.value = [material('1.png')]
    await nextTick()
    sku.setPicture(0, [new File(['y'], 'own.png', { type: 'image/png' })])
    materials.value = []
    await nextTick()
    expect(shown(sku)).toEqual(['own.png'])
  })

  it('refuses a file that is not a picture and keeps the card', () => {
    const { sku } = setUp()
    sku.setPicture(0, [new File(['y'], 'notes.txt', { type: 'text/plain' })])
    expect(sku.error.value).toBe('请上传图片文件。')
    expect(shown(sku)).toEqual([null])
  })

  it('premium gives a second card; removing the first card keeps the paste card on the one left', async () => {
    const { form, sku } = setUp(true)
    form.colors = ['白色']
    await nextTick()
    expect(sku.slots.value.map((slot) => slot.label)).toEqual(['白色', '白色 优质版'])
    sku.add()
    expect(sku.pasteIndex.value).toBe(2)
    sku.remove(2)
    sku.pasteIndex.value = 1
    form.colors = ['白色', '黑色']
    await nextTick()
    sku.remove(0)
    await nextTick()
    expect(sku.pasteIndex.value).toBe(0)
  })

  it('the premium card goes with the premium rule, though copies filled it; what the operator put on it keeps it', async () => {
    const { form, materials, premium, sku } = setUp()
    materials.value = [material('1.png'), material('2.png')]
    sku.setPrices(['99'])
    sku.setCodes(['A1'])
    await nextTick()
    premium.value = true
    await nextTick()
    expect(sku.slots.value.map((slot) => [slot.label, slot.file?.name])).toEqual([
      ['SKU 1', '1.png'],
      ['SKU 2 优质版', '2.png'],
    ])
    expect([form.price, form.merchant_code]).toEqual([
      ['99', '99'],
      ['A1', 'A1'],
    ])

    premium.value = false
    await nextTick()
    expect(sku.slots.value.map((slot) => slot.label)).toEqual(['SKU 1'])
    expect([form.price, form.merchant_code, sku.imagePaths()]).toEqual([['99'], ['A1'], ['']])

    // A name typed on the premium card makes it the operator's own card.
    premium.value = true
    await nextTick()
    form.colors = ['', '金色']
    premium.value = false
    await nextTick()
    expect(sku.slots.value.map((slot) => slot.label)).toEqual(['SKU 1', '金色'])
    expect(form.price).toEqual(['99', '99'])
  })
})
