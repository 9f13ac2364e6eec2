// Screenshots of the real window (WebKitGTK) against a demo sim, at three window sizes, for a look
// at what the browser screenshots cannot show: the engine users on Linux run, and its fonts.
// Run: npx tsx e2e/native/takeWindowScreenshots.ts   (after make build)
// Writes build/window-screenshots/<page>-<width>x<height>.png.
import { execFileSync } from 'node:child_process'
import { mkdirSync } from 'node:fs'
import { fileURLToPath } from 'node:url'
import { startDesktop } from './desktop'
import { connectThroughForm, startPanel, startSim } from './panel'
import type { Session } from './webdriver'

const OUT = fileURLToPath(new URL('../../build/window-screenshots', import.meta.url))
const SIZES = [
  { width: 1280, height: 820 },
  { width: 1024, height: 700 },
  { width: 1600, height: 1000 },
]
const PAGES = [
  '/',
  '/tasks',
  '/new/publish-item',
  '/new/publish-content',
  '/processor',
  '/accounts',
  '/settings?tab=server',
  '/settings?tab=processing',
]

/**
 * The window as the display shows it, cut from the screen: the driver's own snapshot of a
 * WebKitGTK view does not answer under Xvfb. Needs ImageMagick's `import`.
 */
async function shoot(session: Session, display: string, file: string): Promise<void> {
  const { x, y, width, height } = await session.windowRect()
  execFileSync('import', ['-display', display, '-window', 'root', '-crop', `${width}x${height}+${x}+${y}`, '+repage', file])
}

async function main(): Promise<void> {
  mkdirSync(OUT, { recursive: true })
  const desktop = await startDesktop({ secretService: true })
  const sim = await startSim({ seed: 'demo' })
  const panel = await startPanel(desktop.env)
  const { session } = panel
  const display = desktop.env.DISPLAY ?? ''
  try {
    await new Promise((resolve) => setTimeout(resolve, 800))
    await shoot(session, display, `${OUT}/connection-form-1280x820.png`)
    await connectThroughForm(session, sim.url, sim.state.operatorToken)
    for (const size of SIZES) {
      await session.setWindowRect(size)
      for (const path of PAGES) {
        // The router follows the address without a reload, as the rail's links do.
        await session.execute(`history.pushState({}, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'))`, [path])
        await new Promise((resolve) => setTimeout(resolve, 1500))
        const name = path.replace(/^\//, '').replace(/[/?=]/g, '-') || 'overview'
        await shoot(session, display, `${OUT}/${name}-${size.width}x${size.height}.png`)
      }
    }
    console.log(`window screenshots in ${OUT}`)
  } finally {
    await panel.close()
    await sim.close()
    desktop.stop()
  }
}

void main()
