// The prompt templates the panel edits, in the order of its side list.

export const PROMPT_KEYS = [
  { value: 'generate_item_title', label: '商品标题提示词', description: '只生成商品发布标题' },
  { value: 'generate_product_color', label: '商品颜色识别', description: '识别商品主体颜色' },
  { value: 'generate_required_attribute_values', label: '商品属性补全', description: '补全淘宝和拼多多必填属性' },
  { value: 'generate_qn_seed_content', label: '淘宝内容种草', description: '生成种草标题和内容标签' },
  { value: 'generate_qn_search_recommend_content', label: '淘宝内容搜推', description: '生成搜推标题和推荐文案' },
  { value: 'generate_pdd_content_description', label: '拼多多内容描述', description: '生成拼多多内容描述' },
  { value: 'generate_sku_row_enrichment', label: '淘宝规格补全', description: '补全商品规格行信息' },
  { value: 'generate_size_table', label: '淘宝尺码表', description: '生成商品尺码表' },
] as const

export type PromptKey = (typeof PROMPT_KEYS)[number]['value']

/** The key to show: the selected one when it has text, else the first with text, else the first. */
export function promptKeyToShow(prompts: Record<string, string>, selected: string): string {
  if (prompts[selected]) return selected
  return PROMPT_KEYS.find((entry) => prompts[entry.value])?.value ?? PROMPT_KEYS[0].value
}
