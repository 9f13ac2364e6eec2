import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { stat } from 'node:fs/promises'
import { resolveDataPath } from '../dataDir'
import { startSim, type RunningSim } from '../server'
import { simCall } from '../testing'

let sim: RunningSim
beforeAll(async () => {
  sim = await startSim({ port: 0, seed: 'demo' })
})
afterAll(() => sim.close())

const OPERATOR = () => ({ 'X-Kovra-Token': sim.state.operatorToken })
const PNG = Buffer.from('89504e470d0a1a0a0000000d4948445200000001000000010806000000', 'hex')

function templateForm(fields: Record<string, string>, pictures: Record<string, string> = {}): FormData {
  const form = new FormData()
  for (const [name, value] of Object.entries(fields)) form.append(name, value)
  for (const [name, type] of Object.entries(pictures)) form.append(name, new Blob([PNG], { type }), `${name}.png`)
  return form
}

async function send(method: string, path: string, form: FormData): Promise<{ status: number; body: any }> {
  const response = await fetch(sim.url + path, { method, headers: OPERATOR(), body: form })
  return { status: response.status, body: await response.json() }
}

const exists = (serverPath: string) =>
  stat(resolveDataPath(sim.state, serverPath)!).then(
    () => true,
    () => false,
  )

describe('AI image settings', () => {
  it('stores the export settings and refuses values outside their choices', async () => {
    const record = { output_format: 'png', max_file_size_mb: null, image_count: 6, image_aspect_ratio: '1:1' }
    expect((await simCall(sim, OPERATOR(), 'PUT', '/config/ai-image', record)).body.config).toEqual(record)
    for (const bad of [{ image_count: 7 }, { max_file_size_mb: 0 }, { output_format: 'gif' }]) {
      expect((await simCall(sim, OPERATOR(), 'PUT', '/config/ai-image', { ...record, ...bad })).status).toBe(422)
    }
  })

  it('creates, edits and deletes a template with its pictures', async () => {
    const fields = { name: '海边 / 日落', enabled: 'true', scene_source: 'reference', character_source: 'reference' }
    expect((await send('POST', '/ai-image/templates', templateForm(fields, { scene_image: 'image/png' }))).body.detail).toContain(
      '角色参考图',
    )
    const created = await send(
      'POST',
      '/ai-image/templates',
      templateForm(fields, { scene_image: 'image/png', character_reference: 'image/png' }),
    )
    expect(created.status).toBe(201)
    const { id, preview_path: scene, character_reference_path: character } = created.body.template
    expect(await exists(scene)).toBe(true)

    // The id travels percent-encoded; switching the character to AI drops its picture file.
    const path = `/ai-image/templates/${encodeURIComponent(id)}`
    const edited = await send('PUT', path, templateForm({ ...fields, enabled: 'false', character_source: 'generated' }))
    expect(edited.body.template).toMatchObject({
      enabled: false,
      character_source: 'generated',
      character_reference_path: '',
      preview_path: scene,
    })
    expect(await exists(character)).toBe(false)
    // Back to a reference character without a picture is refused: nothing stored to use.
    expect((await send('PUT', path, templateForm({ ...fields, character_source: 'reference' }))).status).toBe(422)

    expect((await simCall(sim, OPERATOR(), 'DELETE', path)).status).toBe(200)
    expect(await exists(scene)).toBe(false)
    expect((await simCall(sim, OPERATOR(), 'GET', '/ai-image/templates')).body.templates.map((t: { id: string }) => t.id)).not.toContain(id)
  })

  it.each([
    [
      'a file that is no picture',
      templateForm({ name: 'x' }, { scene_image: 'text/plain', character_reference: 'image/png' }),
      '请上传图片文件',
    ],
    ['both sources generated', templateForm({ name: 'x', scene_source: 'generated', character_source: 'generated' }), '不能同时'],
    ['an empty name', templateForm({ name: '  ' }, { scene_image: 'image/png', character_reference: 'image/png' }), '模板名称'],
  ])('refuses %s', async (_case, form, message) => {
    const answer = await send('POST', '/ai-image/templates', form)
    expect(answer.status).toBe(422)
    expect(answer.body.detail).toContain(message)
  })

  it('keeps built-in templates and answers unknown ids with 404', async () => {
    expect((await simCall(sim, OPERATOR(), 'DELETE', '/ai-image/templates/sys-auto')).status).toBe(403)
    expect((await simCall(sim, OPERATOR(), 'DELETE', `/ai-image/templates/${encodeURIComponent('无此模板')}`)).status).toBe(404)
  })
})
